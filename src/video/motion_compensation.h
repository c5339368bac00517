#pragma once
#include <cstdint>

#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// The first source offsets that fall back to the zero vector, for each kind
// of area; they depend only on the picture's size, so they are found once
// a picture.
struct PredictionLimits {
    std::int64_t wide, narrow, chroma;  // 16 x 16 and 8 x 8 luma areas, 8 x 8 chroma areas
};

PredictionLimits prediction_limits(const DecoPlayer *player);

// Prediction of the macroblock at luma (x, y) from referenceStore into
// targetStore with its slot-0 vector.
void predict_macroblock(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                        std::int32_t x, std::int32_t y);
// Block-wise prediction of an INTER4V macroblock from slots 1..4.
void predict_macroblock_4v(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                           std::int32_t x, std::int32_t y);

}  // namespace deco
