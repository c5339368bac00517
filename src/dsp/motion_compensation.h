#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

// Prediction of the macroblock at luma (x, y) from referenceStore into
// targetStore with its slot-0 vector.
void predict_macroblock(DecoPlayer *player, std::int32_t x, std::int32_t y);
// Block-wise prediction of an INTER4V macroblock from slots 1..4.
void predict_macroblock_4v(DecoPlayer *player, std::int32_t x, std::int32_t y);

}  // namespace deco
