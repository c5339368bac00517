// CPUID on x86 and x86-64.
#include "platform/cpu.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif

namespace deco {

#if !(defined(__x86_64__) || defined(_M_X64))
namespace {
// The EFLAGS bit that only a processor with CPUID lets software flip.
constexpr std::uint32_t kEflagsId = 1u << 21;
}
#endif

bool cpuid_supported() {
#if defined(__x86_64__) || defined(_M_X64)
    return true;
#elif defined(_MSC_VER) && !defined(__clang__)
    const unsigned flags = __readeflags();
    __writeeflags(flags ^ kEflagsId);
    const bool changed = ((__readeflags() ^ flags) & kEflagsId) != 0;
    __writeeflags(flags);
    return changed;
#else
    // Flip the ID flag and read it back; the original flags are restored.
    std::uint32_t original, flipped;
    __asm__ volatile(
        "pushfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl %2, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "popfl"
        : "=&r"(original), "=&r"(flipped)
        : "i"(kEflagsId)
        : "cc");
    return ((original ^ flipped) & kEflagsId) != 0;
#endif
}

CpuidResult cpuid_query(std::uint32_t leaf) {
    CpuidResult r{};
#if defined(_MSC_VER) && !defined(__clang__)
    int regs[4];
    __cpuidex(regs, static_cast<int>(leaf), 0);
    r = {static_cast<std::uint32_t>(regs[0]), static_cast<std::uint32_t>(regs[1]),
         static_cast<std::uint32_t>(regs[2]), static_cast<std::uint32_t>(regs[3])};
#else
    unsigned a, b, c, d;
    __cpuid_count(leaf, 0, a, b, c, d);
    r = {a, b, c, d};
#endif
    return r;
}

std::uint64_t read_xcr0() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    std::uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return std::uint64_t(high) << 32 | low;
#endif
}

// CPUID tells everything here; Linux's AT_HWCAP on x86 is only CPUID's leaf 1.
std::uint64_t read_hwcap() { return 0; }

}  // namespace deco
