// Decoders of the variable-length symbols of the macroblock and block layers.
#pragma once
#include <cstdint>

#include "deco/deco.h"
#include "video/code_tables.h"

namespace deco {

constexpr std::int32_t kMcbpcStuffing = 255;
constexpr std::int32_t kTcoefEscape = 7167;
constexpr std::int32_t kNoCode = -1;

// MCBPC: type + 16 x CBPC, 255 for stuffing, -1 for no code.
std::int32_t read_mcbpc_i(DecoPlayer *player);
std::int32_t read_mcbpc_p(DecoPlayer *player);
// CBPY, inter column: 0..15, or -1.
std::int32_t read_cbpy(DecoPlayer *player);
// MVD: the difference in half-pels modulo 64, 0..63.
std::int32_t read_mvd(DecoPlayer *player);
// TCOEF without its sign bit: 4096 x LAST + 16 x RUN + |LEVEL|, 7167 for
// ESCAPE, -1 when the next nine bits are 0.
std::int32_t read_tcoef(DecoPlayer *player);

// The TCOEF code that begins the 12-bit look-ahead b, for 8 <= b < 4096.
constexpr const VlcEntry &tcoef_entry(std::uint32_t b) {
    if (b >= 128) return kTcoefTableShort[(b >> 2) - 32];
    return kTcoefTableLong[b - 8];
}

}  // namespace deco
