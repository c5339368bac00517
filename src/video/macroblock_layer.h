#pragma once
#include "deco/deco.h"
#include "dsp/kernel_types.h"
#include "video/escape_reading.h"
#include "video/same_pixels.h"

namespace deco {

// Writes the guard row and columns around the macroblock arrays: 999 above
// the picture, 0 left and right of it, type INTRA in every guard cell.
void write_guard_cells(DecoPlayer *player);

// Decodes every macroblock of the current picture into targetStore; with
// `same`, copies that would not change the store are left out, and with
// `escapes` the channel's choice of how to read ESCAPE in inter pictures is followed and
// updated. Returns true when the picture met a symbol that is no code
// (MCBPC, CBPY, MVD or TCOEF): the picture is damaged, whatever the decoder
// made of it.
bool decode_macroblocks(DecoPlayer *player, const KernelTable &kernels, SamePixels *same = nullptr,
                        EscapeReading *escapes = nullptr);

}  // namespace deco
