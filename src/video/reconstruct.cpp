#include "video/reconstruct.h"

namespace deco {

void reconstruct_blocks(DecoPlayer *player, const KernelTable &kernels, std::ptrdiff_t luma, std::ptrdiff_t chroma,
                        std::int32_t pattern, bool intra) {
    const std::int32_t w = player->width, c = w >> 1;
    std::uint8_t *const y = player->targetStore.y + luma;
    std::uint8_t *const targets[6] = {y, y + 8, y + 8 * w, y + 8 * w + 8, player->targetStore.u + chroma,
                                      player->targetStore.v + chroma};
    std::int16_t(*const blocks)[64] = player->cursor.coefBlocks;
    if (intra) {
        kernels.transformStorePair(blocks[0], blocks[1], targets[0], targets[1], w);
        kernels.transformStorePair(blocks[2], blocks[3], targets[2], targets[3], w);
        kernels.transformStorePair(blocks[4], blocks[5], targets[4], targets[5], c);
        return;
    }
    // Blocks k and k + 1 are bits 5 - k and 4 - k of the pattern.
    for (int k = 0; k < 6; k += 2) {
        const std::int32_t stride = k < 4 ? w : c;
        const std::int32_t both = (pattern >> (4 - k)) & 3;
        if (both == 3) {
            kernels.transformAddPair(blocks[k], blocks[k + 1], targets[k], targets[k + 1], stride);
        } else if (both != 0) {
            const int one = both == 2 ? k : k + 1;
            kernels.transformAdd(blocks[one], targets[one], stride);
        }
    }
}

}  // namespace deco
