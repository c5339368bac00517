// The CPU mask a test run asks for: DECO_TEST_CPU_MASK in the environment
// (0: the C references only), all flags otherwise. Each library test suite
// applies it before it starts the library, and tests that switch paths
// return to it.
#pragma once

namespace deco_test {

int cpu_mask();

}  // namespace deco_test
