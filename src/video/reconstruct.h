#pragma once
#include <cstdint>

#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// Transforms block k of the macroblock at luma (x, y) and stores it
// (inter = 0) or adds it (inter = 1) into targetStore, clamped to 0..253.
void reconstruct_block(DecoPlayer *player, const KernelTable &kernels, int k, std::int32_t x, std::int32_t y, int inter);
// The same for blocks k and k + 1 (0 and 1, 2 and 3, or 4 and 5) at once.
void reconstruct_block_pair(DecoPlayer *player, const KernelTable &kernels, int k, std::int32_t x, std::int32_t y,
                            int inter);

}  // namespace deco
