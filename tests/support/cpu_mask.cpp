#include "support/cpu_mask.h"

#include <cstdlib>

#include "core/library.h"

namespace deco_test {

int cpu_mask() {
    static const int mask = [] {
        const char *text = std::getenv("DECO_TEST_CPU_MASK");
        return text ? int(std::strtol(text, nullptr, 0)) : -1;
    }();
    return mask;
}

namespace {
const bool kMaskApplied = [] {
    deco::set_cpu_mask(cpu_mask());
    return true;
}();
}  // namespace

}  // namespace deco_test
