// H.263 baseline variable-length codes, looked up through 13-bit prefixes.
#pragma once
#include <cstdint>

#include "bits.h"

namespace dtool {

constexpr int kVlcNoCode = -1;
constexpr int kMcbpcStuffing = 255;
constexpr int kTcoefEscape = 0x7FFF;

struct VlcEntry {
    std::int16_t value;  // kVlcNoCode where the prefix is no code
    std::uint8_t length;
};

struct VlcTable {
    VlcEntry entries[1 << 13];
};

// MCBPC values are type | (CBPC << 4); stuffing is kMcbpcStuffing.
const VlcTable &mcbpc_intra_table();
const VlcTable &mcbpc_inter_table();
// The intra (as listed) luma pattern Y1 Y2 Y3 Y4, most significant first.
const VlcTable &cbpy_table();
// Differences modulo 64 in half pels.
const VlcTable &mvd_table();
// last << 12 | run << 6 | level, or kTcoefEscape; the sign bit follows.
const VlcTable &tcoef_table();

// Reads one code word; kVlcNoCode consumes nothing.
int read_vlc(BitReader &r, const VlcTable &table);

}  // namespace dtool
