#pragma once
#include "deco/deco.h"

namespace deco {

// Reads the 59 header bits that follow the start code into the record.
void parse_picture_header(DecoPlayer *player);

// Finds the picture start of a unit and parses its header. Returns the
// start code's 5-bit number plus 1, or 0 when there is no picture start.
int find_picture_start(DecoPlayer *player);

}  // namespace deco
