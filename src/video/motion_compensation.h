#pragma once
#include <cstdint>

#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// Prediction of the macroblock at luma (x, y) from referenceStore into
// targetStore with its slot-0 vector.
void predict_macroblock(DecoPlayer *player, const KernelTable &kernels, std::int32_t x, std::int32_t y);
// Block-wise prediction of an INTER4V macroblock from slots 1..4.
void predict_macroblock_4v(DecoPlayer *player, const KernelTable &kernels, std::int32_t x, std::int32_t y);

}  // namespace deco
