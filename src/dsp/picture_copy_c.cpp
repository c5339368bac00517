/*
 * Copies the picture with memcpy, so the buffers must not overlap.
 */
#include <cstring>

#include "dsp/picture_copy.h"

namespace deco {

void picture_copy_c(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes) { std::memcpy(dst, src, bytes); }

}  // namespace deco
