#include "support/synthetic_stream.h"

#include <random>

#include "support/bit_writer.h"
#include "support/unit_writer.h"

namespace deco_test {

namespace {

// MVD code words for differences -2..2 half-pels.
const char *const kMvdCodes[5] = {"0011", "011", "1", "010", "0010"};

void write_intra_macroblock(BitWriter &w, std::mt19937 &random, bool withAc) {
    w.code("1");  // MCBPC: INTRA, no chroma coded
    // CBPY "0011" leaves every luma block without AC; "11" codes all four.
    w.code(withAc ? "11" : "0011");
    for (int block = 0; block < 6; ++block) {
        w.byte(std::uint8_t(16 + random() % 220));  // INTRADC, never 255
        if (withAc && block < 4) {
            w.code("110").bit(random() & 1);   // RUN 1, LEVEL 1, not last
            w.code("0111").bit(random() & 1);  // LAST, RUN 0, LEVEL 1
        }
    }
}

void write_inter_macroblock(BitWriter &w, std::mt19937 &random) {
    const unsigned kind = random() % 4;
    if (kind == 0) {
        w.code("1");  // COD: not coded
        return;
    }
    w.code("0");   // COD: coded
    w.code("1");   // MCBPC: INTER, no chroma coded
    if (kind == 3) {
        w.code("0101");  // CBPY inter 0101: Y2 and Y4 coded
    } else {
        w.code("11");    // CBPY inter 0000
    }
    w.code(kMvdCodes[random() % 5]).code(kMvdCodes[random() % 5]);
    if (kind == 3) {
        for (int block = 0; block < 2; ++block) w.code("0111").bit(random() & 1);
    }
}

void write_trailer(BitWriter &w, const SyntheticStreamOptions &o, std::mt19937 &random, int picture) {
    const int frames = o.audioFramesPerUnit;
    if (o.adpcm) {
        w.byte(std::uint8_t(0xC0 | frames));
        for (int i = 0; i < frames * 160; ++i) w.byte(std::uint8_t(random()));
    } else {
        w.byte(std::uint8_t(0x80 | frames));
        for (int i = 0; i < frames * 320; ++i) {
            const std::int16_t sample = std::int16_t(int(random() % 8001) - 4000);
            w.byte(std::uint8_t(sample & 0xFF)).byte(std::uint8_t((sample >> 8) & 0xFF));
        }
    }
    // Overlay: date and title shown, date left in row 0, title right in row 7.
    const char title[] = "SYNTHETIC";
    w.byte(0xEE).byte(0xC1).byte(sizeof title - 1).byte(0x0F);
    w.byte(26).byte(12).byte(22).byte(16).byte(std::uint8_t(picture / 60 % 60)).byte(std::uint8_t(picture % 60));
    for (const char *c = title; *c; ++c) w.byte(std::uint8_t(*c));
    w.byte(0);
}

}  // namespace

std::vector<Unit> make_synthetic_stream(const SyntheticStreamOptions &o) {
    std::mt19937 random(o.seed);
    const int macroblocks = (o.width / 16) * (o.height / 16);
    std::vector<Unit> units;
    for (int picture = 0; picture < o.pictures; ++picture) {
        const bool intra = o.intraPeriod <= 0 ? picture == 0 : picture % o.intraPeriod == 0;
        BitWriter w;
        PictureHeader header;
        header.inter = intra ? 0 : 1;
        header.quantiser = 4 + random() % 8;
        header.value22 = std::uint32_t(picture);
        header.value16 = std::uint32_t(picture * 3);
        write_picture_start(w, header);
        for (int mb = 0; mb < macroblocks; ++mb) {
            if (intra) {
                write_intra_macroblock(w, random, random() % 3 == 0);
            } else {
                write_inter_macroblock(w, random);
            }
        }
        write_trailer(w, o, random, picture);
        units.push_back(w.bytes());
    }
    return units;
}

Unit make_garbage_unit(std::uint32_t seed, std::size_t length) {
    std::mt19937 random(seed);
    Unit unit(length);
    for (auto &byte : unit) byte = std::uint8_t(random());
    if (length > 8 && random() % 2) {
        // A picture start code somewhere, so that garbage also reaches the decoder.
        const std::size_t at = random() % (length - 8);
        unit[at] = 0;
        unit[at + 1] = 0;
        unit[at + 2] = 0x80;
    }
    return unit;
}

}  // namespace deco_test
