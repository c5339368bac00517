// Block layer: INTRADC, TCOEF events, inverse quantisation, intra weighting.
#pragma once
#include "deco/deco.h"

namespace deco {

void clear_block(DecoPlayer *player, int k);
void read_intra_dc(DecoPlayer *player, int k);
void decode_block_coefs(DecoPlayer *player, int k, int inter);

}  // namespace deco
