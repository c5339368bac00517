#pragma once
#include <cstdint>

namespace deco {

// The decoder's bit-exact integer 8x8 inverse transform, in place.
void idct_int(std::int16_t *block);

// The same transform with SSE2 (built on x86 only), and the SIMD version
// this processor can run, or null where there is none.
void idct_int_sse2(std::int16_t *block);
using IdctIntFn = void (*)(std::int16_t *block);
IdctIntFn idct_int_simd();

}  // namespace deco
