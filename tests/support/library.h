// Starting the library for a test and closing its channels afterwards.
#pragma once
#include <gtest/gtest.h>

#include "deco/deco.h"

namespace deco_test {

// Starts the library once per test program (Deco_Clear waits 460 ms, so the
// tests share one start) and deletes every channel after each test.
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;
};

}  // namespace deco_test
