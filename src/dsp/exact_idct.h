// The decoder's own 8x8 inverse transform, bit-exact by definition; the
// exported fast transforms are another arithmetic (export_idct.h).
#pragma once
#include <cstdint>

#include "dsp/kernel_types.h"

namespace deco {

using ExactIdctFn = TransformFn;

// The plain C reference, in place.
void exact_idct(std::int16_t *block);
// The same results with SSE2 (built on x86 only).
void exact_idct_sse2(std::int16_t *block);
// And with AVX2 (built on x86-64 only).
void exact_idct_avx2(std::int16_t *block);
// And with NEON (built on 64-bit Arm only).
void exact_idct_neon(std::int16_t *block);

}  // namespace deco
