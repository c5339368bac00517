/*
 * Writes one 8x8 block of a macroblock into the target picture, as pixels or as a difference added
 * to what is there. An inter block therefore needs its prediction in targetStore before the call.
 */
#include "dsp/reconstruct.h"

namespace deco {

namespace {

constexpr std::int32_t kPixelMax = 253;

inline std::uint8_t clamp_pixel(std::int32_t v) {
    return std::uint8_t(v < 0 ? 0 : (v > kPixelMax ? kPixelMax : v));
}

}  // namespace

void reconstruct_block(DecoPlayer *player, int k, std::int32_t x, std::int32_t y, int inter) {
    const std::int16_t *block = player->cursor.coefBlocks[k];
    std::uint8_t *dst;
    std::int32_t stride;
    if (k < 4) {
        stride = player->width;
        // Luma blocks run left to right, then down: k = 2 starts at (x, y + 8).
        dst = player->targetStore.y + (x + 8 * (k & 1)) + (y + 8 * (k >> 1)) * stride;
    } else {
        // Chroma is halved both ways: luma (32, 16) becomes (16, 8).
        stride = player->width / 2;
        std::uint8_t *plane = k == 4 ? player->targetStore.u : player->targetStore.v;
        dst = plane + x / 2 + (y / 2) * stride;
    }
    if (inter) {
        for (int r = 0; r < 8; ++r, dst += stride, block += 8) {
            // The sum is formed in 16 bits and wraps there.
            for (int c = 0; c < 8; ++c) dst[c] = clamp_pixel(std::int16_t(block[c] + dst[c]));
        }
    } else {
        for (int r = 0; r < 8; ++r, dst += stride, block += 8) {
            for (int c = 0; c < 8; ++c) dst[c] = clamp_pixel(block[c]);
        }
    }
}

}  // namespace deco
