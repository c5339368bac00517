#pragma once
#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// Writes the guard row and columns around the macroblock arrays: 999 above
// the picture, 0 left and right of it, type INTRA in every guard cell.
void write_guard_cells(DecoPlayer *player);

// Decodes every macroblock of the current picture into targetStore.
void decode_macroblocks(DecoPlayer *player, const KernelTable &kernels);

}  // namespace deco
