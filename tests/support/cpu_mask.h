// The CPU mask a test run asks for: DECO_TEST_CPU_MASK in the environment
// (0: the C references only), all flags otherwise. Each library test suite
// applies it before it starts the library, and tests that switch paths
// return to it.
#pragma once

namespace deco_test {

int cpu_mask();

// The flags the SIMD kernels are chosen by on this processor: SSE2 and the
// other CPU_* flags on x86, NEON on 64-bit Arm; without AVX2 and AVX-512,
// whose kernels are tested on their own.
int simd_flags();

}  // namespace deco_test
