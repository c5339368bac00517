/*
 * Turns raw CPUID, XCR0 and HWCAP words into one mask of feature flags. The x86 readers take their
 * sources as function pointers, so they run on whatever values the caller supplies; the probe
 * passes the real ones and ORs the results. Each reader returns 0 when its source is absent or too
 * old.
 */
#include "platform/cpu_features.h"

#include <cstring>

#include "deco/deco.h"
#include "platform/arch.h"

namespace deco {

namespace {

bool bit(std::uint32_t word, int n) { return ((word >> n) & 1u) != 0; }

constexpr std::uint32_t kExtendedLeaves = 0x80000000u;

}  // namespace

int cpu_features_from_cpuid(bool cpuidSupported, CpuidQueryFn query) {
    if (!cpuidSupported) return 0;
    const CpuidResult leaf0 = query(0);
    if (leaf0.eax == 0) return 0;
    char vendor[12];
    // The vendor string is spread over EBX, EDX, ECX, in that order.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);

    const std::uint32_t edx = query(1).edx;
    int flags = 0;
    if (bit(edx, 4)) flags |= CPU_TSC;
    if (bit(edx, 23)) flags |= CPU_MMX;
    if (bit(edx, 25)) flags |= CPU_SSE | CPU_MMXEXT;
    if (bit(edx, 26)) flags |= CPU_SSE2;

    // A maximum of 0x80000000 means leaf 0x80000001 does not exist.
    if (query(kExtendedLeaves).eax <= kExtendedLeaves) return flags;
    const std::uint32_t extEdx = query(kExtendedLeaves + 1).edx;
    if (std::memcmp(vendor, "AuthenticAMD", 12) == 0) {
        if (bit(extEdx, 31)) flags |= CPU_3DNOW;
        if (bit(extEdx, 30)) flags |= CPU_3DNOWEXT;
        if (bit(extEdx, 22)) flags |= CPU_MMXEXT;
    }
    return flags;
}

int avx2_flag_from_cpuid(bool cpuidSupported, CpuidQueryFn query, std::uint64_t (*xcr0)()) {
    // Leaf 7 may be queried only if leaf 0 reports at least 7.
    if (!cpuidSupported || query(0).eax < 7) return 0;
    const std::uint32_t ecx = query(1).ecx;
    // AVX and OSXSAVE, then the XMM and YMM state in XCR0, then AVX2.
    if (!bit(ecx, 28) || !bit(ecx, 27)) return 0;
    // Reached only with OSXSAVE set, without which reading XCR0 faults. A value of 3 lacks YMM
    // state and gives 0.
    if ((xcr0() & 6) != 6) return 0;
    return bit(query(7).ebx, 5) ? kCpuAvx2 : 0;
}

int avx512_flag_from_cpuid(bool cpuidSupported, CpuidQueryFn query, std::uint64_t (*xcr0)()) {
    // The AVX2 test also establishes that leaf 7 exists and XCR0 is readable.
    if (avx2_flag_from_cpuid(cpuidSupported, query, xcr0) == 0) return 0;
    // The opmask, upper ZMM0-15 and ZMM16-31 state in XCR0, with XMM and YMM.
    if ((xcr0() & 0xE6) != 0xE6) return 0;
    const std::uint32_t ebx = query(7).ebx;
    return bit(ebx, 16) && bit(ebx, 30) && bit(ebx, 31) ? kCpuAvx512 : 0;
}

int neon_flag_from_hwcap(std::uint64_t hwcap) {
    // HWCAP_ASIMD, bit 1 of AT_HWCAP on arm64 Linux.
    return (hwcap >> 1) & 1u ? kCpuNeon : 0;
}

int probe_cpu_flags() {
    const int neon = DECO_ARCH_AARCH64 ? neon_flag_from_hwcap(read_hwcap()) : 0;
    return cpu_features_from_cpuid(cpuid_supported(), cpuid_query) |
           avx2_flag_from_cpuid(cpuid_supported(), cpuid_query, read_xcr0) |
           avx512_flag_from_cpuid(cpuid_supported(), cpuid_query, read_xcr0) | neon;
}

}  // namespace deco
