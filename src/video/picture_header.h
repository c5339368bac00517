#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

// What the header's fields say, as the record holds them (the picture
// type's values are the format's, in unit_format.h).
constexpr std::int32_t kWeightingOn = 1;  // weightMode: intra blocks take the quantiser weights
// optionFlags[kIntraVectorOption] != 0: intra macroblocks carry a motion
// vector too, read and stored like an inter macroblock's.
constexpr int kIntraVectorOption = 3;

// Reads the 59 header bits that follow the start code into the record.
void parse_picture_header(DecoPlayer *player);

// Finds the picture start of a unit and parses its header. Returns the
// start code's 5-bit number plus 1, or 0 when there is no picture start.
int find_picture_start(DecoPlayer *player);

}  // namespace deco
