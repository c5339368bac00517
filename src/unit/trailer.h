// The trailer after a picture's macroblock data: the unit's audio frames,
// then the optional overlay block and second-text block.
#pragma once
#include "deco/deco.h"

namespace deco {

void parse_trailer_audio(DecoPlayer *player);
void parse_trailer_overlay(DecoPlayer *player);

}  // namespace deco
