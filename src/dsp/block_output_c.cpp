/*
 * Turns a coefficient block into 8x8 pixels without SIMD: transform_store_c and transform_add_c
 * run exact_idct in place, pass the result to store_clamped or add_clamped and only then zero the
 * block, while store_flat skips the transform for a block that holds a single value.
 */
#include "dsp/block_output.h"

#include <cstring>

#include "dsp/exact_idct.h"
#include "dsp/exact_idct_lines.h"

namespace deco {

namespace {

constexpr std::int16_t kPixelMax = 253;

// Written on 16-bit values with separate pointers, so the compiler turns
// each row into a few vector instructions.
inline std::uint8_t clamp_pixel(std::int16_t v) {
    const std::int16_t low = v < 0 ? std::int16_t(0) : v;
    return std::uint8_t(low > kPixelMax ? kPixelMax : low);
}

}  // namespace

void store_clamped(const std::int16_t *__restrict block, std::uint8_t *__restrict dst, std::int32_t stride) {
    for (int r = 0; r < 8; ++r, dst += stride, block += 8) {
        for (int c = 0; c < 8; ++c) dst[c] = clamp_pixel(block[c]);
    }
}

void add_clamped(const std::int16_t *__restrict block, std::uint8_t *__restrict dst, std::int32_t stride) {
    for (int r = 0; r < 8; ++r, dst += stride, block += 8) {
        // The sum is formed as int and cut to 16 bits before the clamp, so 32700 + 100 becomes
        // -32736 and gives 0, not 253.
        for (int c = 0; c < 8; ++c) dst[c] = clamp_pixel(std::int16_t(block[c] + dst[c]));
    }
}

void store_flat(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    // The multiplication copies the clamped byte into all eight bytes; 5 gives 0x0505050505050505,
    // which is stored alike in either byte order.
    const std::uint64_t row = 0x0101010101010101u * clamp_pixel(flat_value(block[0]));
    block[0] = 0;
    for (int r = 0; r < 8; ++r, dst += stride) std::memcpy(dst, &row, sizeof row);
}

void transform_store_c(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    exact_idct(block);
    store_clamped(block, dst, stride);
    std::memset(block, 0, 64 * sizeof *block);
}

void transform_add_c(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    exact_idct(block);
    add_clamped(block, dst, stride);
    std::memset(block, 0, 64 * sizeof *block);
}

}  // namespace deco
