#include "platform/cpu_features.h"

#include <cstring>

#include "deco/deco.h"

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
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);

    const std::uint32_t edx = query(1).edx;
    int flags = 0;
    if (bit(edx, 4)) flags |= CPU_TSC;
    if (bit(edx, 23)) flags |= CPU_MMX;
    if (bit(edx, 25)) flags |= CPU_SSE | CPU_MMXEXT;
    if (bit(edx, 26)) flags |= CPU_SSE2;

    if (query(kExtendedLeaves).eax <= kExtendedLeaves) return flags;
    const std::uint32_t extEdx = query(kExtendedLeaves + 1).edx;
    if (std::memcmp(vendor, "AuthenticAMD", 12) == 0) {
        if (bit(extEdx, 31)) flags |= CPU_3DNOW;
        if (bit(extEdx, 30)) flags |= CPU_3DNOWEXT;
        if (bit(extEdx, 22)) flags |= CPU_MMXEXT;
    }
    return flags;
}

int probe_cpu_flags() { return cpu_features_from_cpuid(cpuid_supported(), cpuid_query); }

}  // namespace deco
