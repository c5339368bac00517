#include "video/reconstruct.h"

namespace deco {

void reconstruct_block(DecoPlayer *player, const KernelTable &kernels, int k, std::int32_t x, std::int32_t y, int inter) {
    std::int16_t *block = player->cursor.coefBlocks[k];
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
        kernels.transformAdd(block, dst, stride);
    } else {
        kernels.transformStore(block, dst, stride);
    }
}

}  // namespace deco
