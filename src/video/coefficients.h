// Block layer: INTRADC, TCOEF events, inverse quantisation, intra weighting.
#pragma once
#include "deco/deco.h"

namespace deco {

// Blocks 0..5, the blocks of one macroblock.
void clear_blocks(DecoPlayer *player);
void read_intra_dc(DecoPlayer *player, int k);
void decode_block_coefs(DecoPlayer *player, int k, int inter);

}  // namespace deco
