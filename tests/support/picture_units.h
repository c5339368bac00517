// Complete small stream units for tests that need a picture to come out:
// flat intra macroblocks and a trailer, written as code-word strings.
#pragma once
#include <cstdint>
#include <vector>

#include "support/bit_writer.h"
#include "support/unit_writer.h"

namespace deco_test {

// One intra macroblock with no AC coefficients (MCBPC "1": type 3, CBPC 00;
// CBPY "0011": no luma block coded) and the six INTRADC bytes, Y1..Y4 Cb Cr.
inline BitWriter &write_flat_intra_macroblock(BitWriter &w, const std::uint8_t (&dc)[6]) {
    w.code("1").code("0011");
    for (std::uint8_t d : dc) w.byte(d);
    return w;
}

// Every macroblock of a picture of width x height flat at one value (an
// INTRADC d gives the pixel value d for d in 1..254, 0 for 0).
inline BitWriter &write_flat_intra_macroblocks(BitWriter &w, int width, int height, std::uint8_t value) {
    const int macroblocks = (width / 16) * (height / 16);
    const std::uint8_t dc[6] = {value, value, value, value, value, value};
    for (int i = 0; i < macroblocks; ++i) write_flat_intra_macroblock(w, dc);
    return w;
}

// The shortest trailer: an audio header of no PCM frames (0x80), then a zero
// byte, which leaves the overlay fields alone.
inline BitWriter &write_silent_trailer(BitWriter &w) { return w.byte(0x80).byte(0); }

// A whole intra unit: picture start, header, flat macroblocks, silent trailer.
inline std::vector<std::uint8_t> flat_picture_unit(int width, int height, std::uint8_t value,
                                                   const PictureHeader &header = {}) {
    PictureHeader intra = header;
    intra.inter = 0;
    BitWriter w;
    write_picture_start(w, intra);
    write_flat_intra_macroblocks(w, width, height, value);
    write_silent_trailer(w);
    return w.bytes();
}

}  // namespace deco_test
