#pragma once
#include "deco/deco.h"

namespace deco {

// Reads the 59 header bits that follow the start code into the record.
void parse_picture_header(DecoPlayer *player);

}  // namespace deco
