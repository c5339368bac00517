#include "support/library.h"

#include <cstdlib>

#include "core/library.h"
#include "support/cpu_mask.h"

namespace deco_test {

namespace {
void clear_at_exit() { Deco_Clear(); }
}  // namespace

void LibraryTest::SetUpTestSuite() {
    static bool registered = false;
    // Here rather than in a static initializer, whose order against the
    // library object's own initialization is not defined: the library's
    // constructor could reset the mask again.
    deco::set_cpu_mask(cpu_mask());
    ASSERT_EQ(Deco_Init(), 0);
    if (!registered) {
        std::atexit(clear_at_exit);
        registered = true;
    }
}

void LibraryTest::TearDown() {
    for (int index = 0; index < 64; ++index) Deco_DeletePlayer(index);
}

}  // namespace deco_test
