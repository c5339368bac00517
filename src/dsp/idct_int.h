#pragma once
#include <cstdint>

namespace deco {

// The decoder's bit-exact integer 8x8 inverse transform, in place.
void idct_int(std::int16_t *block);

}  // namespace deco
