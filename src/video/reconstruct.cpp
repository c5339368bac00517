#include "video/reconstruct.h"

namespace deco {

namespace {

constexpr std::int16_t kPixelMax = 253;

// Written on 16-bit values with separate pointers, so the compiler turns
// each row into a few vector instructions.
inline std::uint8_t clamp_pixel(std::int16_t v) {
    const std::int16_t low = v < 0 ? std::int16_t(0) : v;
    return std::uint8_t(low > kPixelMax ? kPixelMax : low);
}

void store_rows(const std::int16_t *__restrict block, std::uint8_t *__restrict dst, std::int32_t stride) {
    for (int r = 0; r < 8; ++r, dst += stride, block += 8) {
        for (int c = 0; c < 8; ++c) dst[c] = clamp_pixel(block[c]);
    }
}

void add_rows(const std::int16_t *__restrict block, std::uint8_t *__restrict dst, std::int32_t stride) {
    for (int r = 0; r < 8; ++r, dst += stride, block += 8) {
        // The sum is formed in 16 bits and wraps there.
        for (int c = 0; c < 8; ++c) dst[c] = clamp_pixel(std::int16_t(block[c] + dst[c]));
    }
}

}  // namespace

void reconstruct_block(DecoPlayer *player, int k, std::int32_t x, std::int32_t y, int inter) {
    const std::int16_t *block = player->cursor.coefBlocks[k];
    std::uint8_t *dst;
    std::int32_t stride;
    if (k < 4) {
        stride = player->width;
        dst = player->targetStore.y + (x + 8 * (k & 1)) + (y + 8 * (k >> 1)) * stride;
    } else {
        stride = player->width / 2;
        std::uint8_t *plane = k == 4 ? player->targetStore.u : player->targetStore.v;
        dst = plane + x / 2 + (y / 2) * stride;
    }
    if (inter) {
        add_rows(block, dst, stride);
    } else {
        store_rows(block, dst, stride);
    }
}

}  // namespace deco
