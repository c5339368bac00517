#pragma once
#include <cstddef>
#include <cstdint>

#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// Transforms the blocks of the macroblock whose top-left pixel lies at
// offset `luma` of the Y plane and `chroma` of the U and V planes of
// targetStore, and stores them there (intra: all six) or adds them to the
// prediction (inter: block k where bit 5 - k of pattern is set), clamped to
// 0..253. Block k's coefficients are in coefBlocks[k]; an intra block whose
// bit is clear holds its INTRADC alone.
void reconstruct_blocks(DecoPlayer *player, const KernelTable &kernels, std::ptrdiff_t luma, std::ptrdiff_t chroma,
                        std::int32_t pattern, bool intra);

}  // namespace deco
