/*
 * Takes the mask from the environment once per process and removes two wide-vector flag groups
 * from the probed processor flags.
 */
#include "support/cpu_mask.h"

#include <cstdlib>

#include "platform/cpu_features.h"

namespace deco_test {

int cpu_mask() {
    static const int mask = [] {
        const char *text = std::getenv("DECO_TEST_CPU_MASK");
        // Base 0 accepts hex such as 0x3; an unset variable gives -1, every bit set.
        return text ? int(std::strtol(text, nullptr, 0)) : -1;
    }();
    return mask;
}

int simd_flags() { return deco::probe_cpu_flags() & ~(deco::kCpuAvx2 | deco::kCpuAvx512); }

}  // namespace deco_test
