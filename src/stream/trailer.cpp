// PLACEHOLDER (to be replaced by the trailer's owner): no audio, no overlay.
#include "stream/trailer.h"

namespace deco {
void parse_trailer_audio(DecoPlayer *player) { player->audioFrameCount = 0; }
void parse_trailer_overlay(DecoPlayer *) {}
}  // namespace deco
