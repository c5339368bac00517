#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

// Stores (inter = 0) or adds (inter = 1) transformed block k of the
// macroblock at luma (x, y) into targetStore, clamped to 0..253.
void reconstruct_block(DecoPlayer *player, int k, std::int32_t x, std::int32_t y, int inter);

}  // namespace deco
