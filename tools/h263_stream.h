// Splits an H.263 baseline elementary stream into pictures and walks each
// picture's macroblock layer to find where its data ends and to reject what
// a deco unit cannot carry (GOB headers, DQUANT, PB-frames, optional modes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bits.h"

namespace dtool {

struct H263Picture {
    std::size_t startByte = 0;     // first byte of the picture start code
    std::size_t endByte = 0;       // first byte of the next start code or the end
    int temporalRef = 0;
    int sourceFormat = 0;          // 1 sub-QCIF .. 5 16CIF
    int width = 0;
    int height = 0;
    int inter = 0;                 // 1 inter, 0 intra
    int quantiser = 0;
    std::size_t mbBitBegin = 0;    // bit offsets into the stream
    std::size_t mbBitEnd = 0;
};

// What the macroblock layer carries: H.263's own (types 1 and 4 with DQUANT,
// which is rejected) or a deco unit's (types 1 and 4 without DQUANT, intra
// types with a vector difference when the fourth option flag is set).
struct MacroblockSyntax {
    bool deco = false;
    bool intraVectors = false;
};

// Walks the macroblocks of one picture; stops at the end of the last one.
bool walk_macroblocks(BitReader &r, int mbCols, int mbRows, int inter, MacroblockSyntax syntax,
                      std::size_t endBit, std::string &error);

// Byte offsets of the byte-aligned picture start codes.
std::vector<std::size_t> find_picture_starts(const std::vector<std::uint8_t> &stream);

// Parses the picture between its start and the next start (or the end).
// On failure returns false with a message naming what is wrong.
bool parse_h263_picture(const std::vector<std::uint8_t> &stream, std::size_t startByte,
                        std::size_t endByte, H263Picture &out, std::string &error);

// Pictures per second from the temporal references of successive pictures,
// which count H.263's picture clock of 30000/1001 Hz modulo 256; 0 when
// fewer than two pictures tell.
int rate_from_temporal_refs(const std::vector<int> &temporalRefs);

}  // namespace dtool
