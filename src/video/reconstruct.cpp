#include "video/reconstruct.h"

namespace deco {

void reconstruct_blocks(DecoPlayer *player, const KernelTable &kernels, std::ptrdiff_t luma, std::ptrdiff_t chroma,
                        std::int32_t pattern, bool intra) {
    const std::int32_t w = player->width, c = w >> 1;
    std::uint8_t *const y = player->targetStore.y + luma;
    std::uint8_t *const u = player->targetStore.u + chroma, *const v = player->targetStore.v + chroma;
    std::int16_t(*const blocks)[64] = player->cursor.coefBlocks;
    if (intra) {
        kernels.transformStorePair(blocks[0], blocks[1], y, y + 8, w);
        kernels.transformStorePair(blocks[2], blocks[3], y + 8 * w, y + 8 * w + 8, w);
        kernels.transformStorePair(blocks[4], blocks[5], u, v, c);
        return;
    }
    // Blocks k and k + 1, bits 5 - k and 4 - k of the pattern, to a and b;
    // the targets are computed where they are used. Which block of a pair
    // is the coded one is a selection, not a jump: it is a coin toss to
    // the branch predictor.
    const auto add = [&](int k, std::uint8_t *a, std::uint8_t *b, std::int32_t stride) {
        const std::int32_t both = (pattern >> (4 - k)) & 3;
        if (both == 0) return;
        if (both == 3) {
            kernels.transformAddPair(blocks[k], blocks[k + 1], a, b, stride);
            return;
        }
        const bool second = both == 1;
        kernels.transformAdd(blocks[k + int(second)], second ? b : a, stride);
    };
    add(0, y, y + 8, w);
    add(2, y + 8 * w, y + 8 * w + 8, w);
    add(4, u, v, c);
}

}  // namespace deco
