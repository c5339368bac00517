#include "video/reconstruct.h"

#include "dsp/block_output.h"

namespace deco {

void reconstruct_blocks(DecoPlayer *player, const KernelTable &kernels, std::ptrdiff_t luma, std::ptrdiff_t chroma,
                        std::int32_t pattern, bool intra) {
    const std::int32_t w = player->width, c = w >> 1;
    std::uint8_t *const y = player->targetStore.y + luma;
    std::uint8_t *const u = player->targetStore.u + chroma, *const v = player->targetStore.v + chroma;
    std::int16_t(*const blocks)[64] = player->cursor.coefBlocks;
    std::uint8_t *const targets[6] = {y, y + 8, y + 8 * w, y + 8 * w + 8, u, v};
    if (intra) {
        // An intra block that is not coded holds its INTRADC alone, whose
        // transform is one value: it is filled, without the transform's
        // passes or its test for a sparse block (half the intra blocks of
        // a noisy scene). The pair transform stays for pairs of coded
        // blocks, as it costs about as much as one block, and four coded
        // luma blocks take the four-block transform.
        int firstPair = 0;
        if ((pattern >> 2) == 15) {
            kernels.transformStoreQuad(blocks[0], y, w);
            firstPair = 2;
        }
        for (int j = firstPair; j < 3; ++j) {
            const int k = 2 * j;
            const std::int32_t stride = j < 2 ? w : c;
            const std::int32_t both = (pattern >> (4 - k)) & 3;
            if (both == 3) {
                kernels.transformStorePair(blocks[k], blocks[k + 1], targets[k], targets[k + 1], stride);
                continue;
            }
            for (int one = k; one <= k + 1; ++one) {
                if ((pattern >> (5 - one)) & 1) {
                    kernels.transformStore(blocks[one], targets[one], stride);
                } else {
                    store_flat(blocks[one], targets[one], stride);
                }
            }
        }
        return;
    }
    // Blocks k and k + 1 (bits 5 - k and 4 - k of the pattern) of pair j =
    // k / 2 go to targets[2j] and targets[2j + 1]. Only the pairs with a
    // coded block are visited, so that the visit's end is the one jump on
    // the pattern: which pairs are coded is a coin toss to the predictor,
    // and so is which block of a half-coded pair is the coded one, which
    // is selected instead.
    std::uint32_t pairs = 0;
    for (int j = 0; j < 3; ++j) pairs |= std::uint32_t(((pattern >> (4 - 2 * j)) & 3) != 0) << j;
    // Four coded luma blocks take the four-block transform; the chroma
    // pair, if coded, is left.
    if ((pattern >> 2) == 15) {
        kernels.transformAddQuad(blocks[0], y, w);
        pairs &= 4;
    }
    while (pairs != 0) {
        const int j = __builtin_ctz(pairs);
        pairs &= pairs - 1;
        const int k = 2 * j;
        const std::int32_t stride = j < 2 ? w : c;
        const std::int32_t both = (pattern >> (4 - k)) & 3;
        if (both == 3) {
            kernels.transformAddPair(blocks[k], blocks[k + 1], targets[k], targets[k + 1], stride);
        } else {
            const int one = k + int(both == 1);
            kernels.transformAdd(blocks[one], targets[one], stride);
        }
    }
}

}  // namespace deco
