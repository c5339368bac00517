#pragma once
#include "deco/deco.h"

namespace deco {

// Decodes every macroblock of the current picture into targetStore.
void decode_macroblocks(DecoPlayer *player);

}  // namespace deco
