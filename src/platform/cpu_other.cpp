// Processors other than x86 have no CPUID; Linux tells their features in
// the auxiliary vector.
#include "platform/cpu.h"

#if defined(__linux__)
#include <sys/auxv.h>
#endif

namespace deco {

bool cpuid_supported() { return false; }

CpuidResult cpuid_query(std::uint32_t) { return CpuidResult{}; }

std::uint64_t read_xcr0() { return 0; }

std::uint64_t read_hwcap() {
#if defined(__linux__)
    return getauxval(AT_HWCAP);
#else
    return 0;
#endif
}

}  // namespace deco
