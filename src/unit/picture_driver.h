#pragma once
#include "core/library.h"
#include "deco/deco.h"

namespace deco {

// Decodes the picture whose header was just parsed: store exchange,
// macroblocks, trailer, ring copy, audio.
void decode_picture(DecoPlayer *player, ChannelState *channel);

}  // namespace deco
