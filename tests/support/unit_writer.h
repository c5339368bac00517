// The start of a stream unit for tests: the picture start code and the
// 59-bit picture header, written field by field.
#pragma once
#include <cstdint>

#include "support/bit_writer.h"

namespace deco_test {

struct PictureHeader {
    std::uint32_t value22 = 0;   // headerValue22, sent as 18 low bits then 4 high bits
    std::uint32_t value16 = 0;   // headerValue16, sent low byte first
    std::uint32_t weightMode = 0;  // 3 bits; 1 turns on the intra weighting
    std::uint32_t inter = 0;       // picture coding type: 1 inter, 0 intra
    std::uint32_t options = 0;     // the four option flags, flag 1 in bit 3 .. flag 4 in bit 0
    std::uint32_t quantiser = 1;   // 5 bits
    std::uint32_t spares = 0;      // written into every spare bit (0 or 1)
};

// Start code prefix (sixteen 0 bits and a 1), group number 0, then the header.
inline BitWriter &write_picture_start(BitWriter &w, const PictureHeader &h) {
    w.code("0000 0000 0000 0000 1").bits(0, 5);
    w.bits(h.value22 & 0x3FFFF, 18);
    w.bits(h.value16 & 0xFF, 8).bits((h.value16 >> 8) & 0xFF, 8);
    w.bits(h.spares ? 3 : 0, 2);
    w.bits((h.value22 >> 18) & 0xF, 4);
    w.bits(h.spares ? 15 : 0, 4);
    w.bits(h.weightMode, 3).bits(h.inter, 1).bits(h.options, 4).bits(h.quantiser, 5);
    w.bits(h.spares ? 3 : 0, 2);
    return w;
}

}  // namespace deco_test
