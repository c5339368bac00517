// PLACEHOLDER (to be replaced by the macroblock layer's owner): decodes nothing.
#include "video/macroblock_layer.h"

namespace deco {
void decode_macroblocks(DecoPlayer *) {}
}  // namespace deco
