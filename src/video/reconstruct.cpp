#include "video/reconstruct.h"

namespace deco {

namespace {

// Where block k of the macroblock at luma (x, y) lies in the target store.
std::uint8_t *block_target(DecoPlayer *player, int k, std::int32_t x, std::int32_t y, std::int32_t *stride) {
    if (k < 4) {
        *stride = player->width;
        return player->targetStore.y + (x + 8 * (k & 1)) + (y + 8 * (k >> 1)) * *stride;
    }
    *stride = player->width / 2;
    std::uint8_t *plane = k == 4 ? player->targetStore.u : player->targetStore.v;
    return plane + x / 2 + (y / 2) * *stride;
}

}  // namespace

void reconstruct_block(DecoPlayer *player, const KernelTable &kernels, int k, std::int32_t x, std::int32_t y, int inter) {
    std::int32_t stride;
    std::uint8_t *dst = block_target(player, k, x, y, &stride);
    (inter ? kernels.transformAdd : kernels.transformStore)(player->cursor.coefBlocks[k], dst, stride);
}

void reconstruct_block_pair(DecoPlayer *player, const KernelTable &kernels, int k, std::int32_t x, std::int32_t y,
                            int inter) {
    std::int32_t stride;
    std::uint8_t *dstA = block_target(player, k, x, y, &stride);
    std::uint8_t *dstB = block_target(player, k + 1, x, y, &stride);
    (inter ? kernels.transformAddPair : kernels.transformStorePair)(player->cursor.coefBlocks[k],
                                                                    player->cursor.coefBlocks[k + 1], dstA, dstB, stride);
}

}  // namespace deco
