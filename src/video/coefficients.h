// Block layer: INTRADC, TCOEF events, inverse quantisation, intra weighting.
#pragma once
#include <cstdint>

#include "deco/deco.h"
#include "video/escape_reading.h"

namespace deco {

// Blocks 0..5, the blocks of one macroblock, are all zero between
// macroblocks: cleared as a picture starts, and left zero by the
// transform of each block a macroblock writes.
void clear_blocks(DecoPlayer *player);
// Test seam, for the tests and benchmarks only: the TCOEF events of block k
// alone, through the reader decode_macroblock_coefs uses (inter, or intra
// weighted as the picture says). Both return true when a block ended where
// no code begins.
bool decode_block_coefs(DecoPlayer *player, int k, int inter);
// The blocks of one macroblock, from all zero: for an intra macroblock each
// block's INTRADC, and the TCOEF events of block k where bit 5 - k of
// `pattern` is set. At quantisers of 4 and more ESCAPE is read merged when
// `mergedEscapes` is set, else apart and counted in `tally`.
bool decode_macroblock_coefs(DecoPlayer *player, std::int32_t pattern, bool intra, bool mergedEscapes,
                             EscapeTally &tally);

}  // namespace deco
