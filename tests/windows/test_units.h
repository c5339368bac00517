// Stream units for the host test and the stream generator: a picture start,
// macroblock data written as code words, and the trailer with PCM audio and
// overlay blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/bit_writer.h"
#include "support/unit_writer.h"

namespace deco_test {

struct Overlay {
    std::uint8_t flags = 0xC6;   // show date and title; date bytes follow
    std::uint8_t layout = 0x9A;  // date at the right in row 1, title at the left in row 2
    std::uint8_t date[6] = {7, 3, 14, 9, 30, 5};
    std::string title = "ABCDE";
};

struct SecondText {
    std::uint16_t x = 0, y = 0;
    std::string text;
};

struct UnitPlan {
    PictureHeader header;
    int width = 176, height = 144;
    int seed = 0;                // varies the intra DC values and the coded macroblocks
    int pcmFrames = 0;           // 0..15 PCM frames in the trailer
    const Overlay *overlay = nullptr;
    const SecondText *secondText = nullptr;
};

// An intra macroblock with no coded AC coefficients: MCBPC '1' (type 3,
// no chroma), CBPY '0011' (no luma), then six INTRADC bytes.
inline void write_flat_intra_macroblock(BitWriter &w, int dcBase) {
    w.code("1").code("0011");
    for (int block = 0; block < 6; ++block) {
        int dc = 16 + (dcBase + 37 * block) % 220;
        if (dc == 128) dc = 129;  // 128 is not a DC code
        w.byte(std::uint8_t(dc));
    }
}

// Inter macroblocks: skipped (COD '1') or coded as type 0 with no coded
// blocks (COD '0', MCBPC '1', CBPY '11') and a small vector difference.
inline void write_inter_macroblock(BitWriter &w, int choice) {
    if (choice % 3 == 0) {
        w.code("1");
        return;
    }
    w.code("0").code("1").code("11");
    static const char *const kDifferences[] = {"1", "010", "011", "0010"};  // 0, +1, -1, +2 half-pels
    w.code(kDifferences[choice % 4]).code(kDifferences[(choice / 4) % 4]);
}

inline void write_pcm_frames(BitWriter &w, int frames, int seed) {
    w.byte(std::uint8_t(0x80 | frames));
    for (int frame = 0; frame < frames; ++frame) {
        for (int sample = 0; sample < 320; ++sample) {
            const auto value = std::uint16_t((sample * 97 + frame * 1031 + seed * 7919) * 13);
            w.byte(std::uint8_t(value & 0xFF)).byte(std::uint8_t(value >> 8));
        }
    }
}

inline void write_overlay(BitWriter &w, const Overlay &o) {
    w.byte(0xEE).byte(o.flags).byte(std::uint8_t(o.title.size())).byte(o.layout);
    if ((o.flags & 0x80) && (o.flags & 0x3F)) {
        for (std::uint8_t b : o.date) w.byte(b);
    }
    if (o.flags & 0x40) {
        for (char c : o.title) w.byte(std::uint8_t(c));
    }
}

inline void write_second_text(BitWriter &w, const SecondText &t) {
    w.byte(0xEF).byte(0xEE).byte(std::uint8_t(t.text.size()));
    if (t.text.empty()) return;
    w.bits(t.x, 16).bits(t.y, 16);
    for (char c : t.text) w.byte(std::uint8_t(c));
}

inline std::vector<std::uint8_t> make_unit(const UnitPlan &plan) {
    BitWriter w;
    write_picture_start(w, plan.header);
    const int macroblocks = (plan.width / 16) * (plan.height / 16);
    for (int n = 0; n < macroblocks; ++n) {
        if (plan.header.inter) {
            write_inter_macroblock(w, n * 7 + plan.seed);
        } else {
            write_flat_intra_macroblock(w, n * 11 + plan.seed * 29);
        }
    }
    // Three stuffing bits, so the trailer starts off a byte boundary.
    w.bits(0, 3);
    write_pcm_frames(w, plan.pcmFrames, plan.seed);
    if (plan.overlay) write_overlay(w, *plan.overlay);
    if (plan.secondText) write_second_text(w, *plan.secondText);
    w.align();
    return w.bytes();
}

}  // namespace deco_test
