#include "support/library.h"

#include <cstdlib>

namespace deco_test {

namespace {
void clear_at_exit() { Deco_Clear(); }
}  // namespace

void LibraryTest::SetUpTestSuite() {
    static bool registered = false;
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
