// Units built by the import, read back by the tool's own unit reader.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bits.h"
#include "support/bit_writer.h"
#include "unit_builder.h"
#include "unit_reader.h"

namespace {

using deco_test::BitWriter;

// Macroblock data of a 176x144 intra picture, starting 3 bits into a byte.
struct Source {
    std::vector<std::uint8_t> bytes;
    // The macroblock bits are the half-open range from begin to end, counted from the top bit of
    // the first byte.
    std::size_t begin = 3, end = 0;
};

// Writes 99 macroblocks (11 x 9) of 70 bits each: 7 bits of codes, 48 of INTRADC and three
// coefficients of 5. With the 3 bits in front, end is 3 + 6930 = 6933.
Source intra_source() {
    BitWriter w;
    w.bits(5, 3);
    for (int n = 0; n < 99; ++n) {
        w.code("001").code("1001");  // type 3 with Cr coded, luma Y3 Y4
        for (int k = 0; k < 6; ++k) {
            w.bits(0x81, 8);
            // Blocks 0 to 3 are luma, 4 is Cb and 5 is Cr, so a coefficient follows just the
            // blocks that the two codes above mark as coded.
            if (k == 2 || k == 3 || k == 5) w.code("0111").bit(true);  // last, run 0, level -1
        }
    }
    Source s;
    s.end = w.bitCount();
    // Two set bits after end, which do not belong to the picture: the builder has to stop at a
    // bit, not at a byte.
    w.bits(0x3, 2);
    s.bytes = w.bytes();
    return s;
}

TEST(UnitBuilder, HeaderMacroblocksAndTrailerReadBack) {
    Source src = intra_source();
    dtool::UnitHeader h;
    // The top one of the 22 bits is set, so a field written or read too narrow shows up.
    h.value22 = 0x2ABCDE;
    h.value16 = 0xBEEF;
    h.inter = 0;
    h.quantiser = 9;
    dtool::UnitAudio audio;
    audio.frames = 2;
    audio.bytes.assign(320, 0x5A);
    dtool::UnitOverlay overlay;
    overlay.hasDate = true;
    overlay.date = {2026, 12, 22, 16, 30, 5};
    overlay.title = "CAMERA 1";
    overlay.hasText = true;
    overlay.text = "gate";
    overlay.textX = 10;
    overlay.textY = 20;
    std::vector<std::uint8_t> unit = dtool::build_unit(h, src.bytes.data(), src.begin, src.end, audio, &overlay);
    EXPECT_EQ(unit.back(), 0);
    // The macroblock bits appear unchanged from bit 81 on.
    for (std::size_t i = 0; i < src.end - src.begin; ++i) {
        // The source starts at bit 3 of a byte and the target at bit 1 (81 % 8), so the data has
        // to be shifted; copying whole bytes would fail here.
        std::size_t from = src.begin + i, to = 81 + i;
        ASSERT_EQ((src.bytes[from / 8] >> (7 - from % 8)) & 1, (unit[to / 8] >> (7 - to % 8)) & 1) << "bit " << i;
    }
    // The size given must match the 99 macroblocks written by intra_source.
    dtool::UnitInfo info = dtool::inspect_unit(unit.data(), unit.size(), 176, 144, false);
    ASSERT_TRUE(info.hasStart);
    EXPECT_EQ(info.value22, 0x2ABCDEu);
    EXPECT_EQ(info.value16, 0xBEEFu);
    EXPECT_EQ(info.pictureType, 0);
    EXPECT_EQ(info.quantiser, 9);
    EXPECT_EQ(info.weightMode, 0);
    EXPECT_EQ(info.options, 0);
    ASSERT_TRUE(info.trailerFound) << info.trailerError;
    EXPECT_EQ(info.audioKind, "adpcm");
    EXPECT_EQ(info.audioFrames, 2);
    EXPECT_TRUE(info.overlayBlock);
    EXPECT_TRUE(info.secondTextBlock);
}

TEST(UnitBuilder, TrailerBytes) {
    // An empty inter picture (0x0 macroblocks) puts the trailer right after the header.
    std::uint8_t none = 0;
    dtool::UnitHeader h;
    h.inter = 1;
    dtool::UnitAudio audio;
    audio.adpcm = false;
    audio.frames = 1;
    audio.bytes.assign(640, 0);
    dtool::UnitOverlay overlay;
    overlay.hasDate = true;
    overlay.date = {2007, 3, 14, 9, 30, 5};
    overlay.title = "ABCDE";
    std::vector<std::uint8_t> unit = dtool::build_unit(h, &none, 0, 0, audio, &overlay);
    // 81 header bits, then the PCM header 0x81 and 640 bytes at bit 81.
    auto byte_at = [&](std::size_t bit) {
        return static_cast<int>(((unit[bit / 8] << 8 | unit[bit / 8 + 1]) >> (8 - bit % 8)) & 0xFF);
    };
    EXPECT_EQ(byte_at(81), 0x81);
    std::size_t overlayBit = 81 + 8 + 640 * 8;
    // The date comes out as 7, 3, 14, 9, 30, 5, the year without its century, followed by the
    // title's characters.
    const int expected[] = {0xEE, 0xC1, 5, 0x07, 7, 3, 14, 9, 30, 5, 'A', 'B', 'C', 'D', 'E'};
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(byte_at(overlayBit + 8 * i), expected[i]) << i;
    // The trailer ends at bit 5209 + 120 = 5329, which rounds up to 667 bytes; the closing zero
    // byte makes 668.
    EXPECT_EQ(unit.size(), (overlayBit + 8 * std::size(expected) + 7) / 8 + 1);
}

// Audio runs at 25 frames a second, whatever the picture rate. After k + 1 pictures the total must
// be (k + 1) * 25 / rate rounded down, so rounding never adds up to a drift. At rate 10 the
// pictures get 2, 3, 2, 3 frames; at rate 60 the first three get 0, 0, 1.
TEST(UnitBuilder, AudioFramesFollowThePictureClock) {
    const int rates[] = {1, 7, 10, 24, 25, 30, 60};
    for (int rate : rates) {
        SCOPED_TRACE(rate);
        long long total = 0;
        for (long long k = 0; k < 1000; ++k) {
            int n = dtool::frames_for_picture(k, rate);
            EXPECT_GE(n, 25 / rate);
            EXPECT_LE(n, (25 + rate - 1) / rate);
            total += n;
            ASSERT_EQ(total, (k + 1) * 25 / rate);
        }
    }
}

TEST(UnitBuilder, DateAdvancesAcrossCalendarBoundaries) {
    struct Case {
        dtool::OverlayDate start;
        long long seconds;
        dtool::OverlayDate expected;
    };
    // 2024 and 2000 are leap years and 2023 is not. The last case adds 366 days, the whole of
    // 2000, and then 1 h 1 min 1 s.
    const Case cases[] = {
        {{2026, 12, 31, 23, 59, 59}, 1, {2027, 1, 1, 0, 0, 0}},
        {{2024, 2, 28, 23, 59, 30}, 45, {2024, 2, 29, 0, 0, 15}},
        {{2023, 2, 28, 23, 59, 30}, 45, {2023, 3, 1, 0, 0, 15}},
        {{2000, 1, 1, 0, 0, 0}, 86400LL * 366 + 3661, {2001, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        dtool::OverlayDate d = dtool::advance_date(c.start, c.seconds);
        EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}),
                  std::vector<int>({c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                    c.expected.minute, c.expected.second}));
    }
}

TEST(UnitInspect, TruncatedOrForeignUnits) {
    Source src = intra_source();
    dtool::UnitHeader h;
    dtool::UnitAudio audio;
    std::vector<std::uint8_t> unit = dtool::build_unit(h, src.bytes.data(), src.begin, src.end, audio, nullptr);
    // Half of the unit keeps the start and loses the trailer; the start must still be reported.
    std::vector<std::uint8_t> cut(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(unit.size() / 2));
    dtool::UnitInfo info = dtool::inspect_unit(cut.data(), cut.size(), 176, 144, false);
    EXPECT_TRUE(info.hasStart);
    EXPECT_FALSE(info.trailerFound);
    // Repeated 0xA5 never has more than two 0 bits in a row, so no start can occur at any
    // alignment.
    std::vector<std::uint8_t> foreign(500, 0xA5);
    EXPECT_FALSE(dtool::inspect_unit(foreign.data(), foreign.size(), 176, 144, false).hasStart);
    EXPECT_FALSE(dtool::inspect_unit(nullptr, 0, 176, 144, false).hasStart);
}

// The start search against a plain bit-by-bit search, on sparse bytes (so
// that 0 bytes and near-misses are common) with starts at every alignment.
std::size_t start_bit_by_bit(const std::vector<std::uint8_t> &data) {
    // Sixteen 0 bits, a 1 and five 0 bits, 22 in all. As the text has one character per bit, the
    // index found is the bit position.
    const std::string code = "0000000000000000100000";
    std::string bits;
    for (std::uint8_t byte : data) {
        for (int i = 7; i >= 0; --i) bits += ((byte >> i) & 1) ? '1' : '0';
    }
    std::size_t at = bits.find(code);
    return at == std::string::npos ? dtool::kNoPictureStart : at;
}

TEST(UnitInspect, BitsPeekAsReadOneByOne) {
    const std::vector<std::uint8_t> data = {0xA5, 0x0F, 0xF0, 0x3C, 0x81, 0x7E};
    // Positions run on to 8 bits past the end, where bits must read as 0: 16 bits from position 40
    // give 0x7E00. A width of 0 must give 0.
    for (std::size_t pos = 0; pos <= data.size() * 8 + 8; ++pos) {
        for (int n = 0; n <= 32; ++n) {
            std::uint32_t expected = 0;
            for (int i = 0; i < n; ++i) {
                std::size_t bit = pos + static_cast<std::size_t>(i);
                unsigned b = bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1u : 0u;
                expected = (expected << 1) | b;
            }
            dtool::BitReader r;
            r.data = data.data();
            r.size = data.size();
            r.pos = pos;
            ASSERT_EQ(dtool::peek_bits(r, n), expected) << pos << " " << n;
        }
    }
}

TEST(UnitInspect, StartSearchFindsTheFirstStartAtAnyBit) {
    // The fixed seed gives the same data on each run, so a failing trial number can be repeated.
    std::mt19937 random(29);
    for (int trial = 0; trial < 4000; ++trial) {
        // From 1 to 40 bytes, which includes data too short for the 22 bits of a start.
        std::vector<std::uint8_t> data(1 + random() % 40);
        for (std::uint8_t &byte : data) {
            unsigned pick = random() % 4;
            byte = pick == 0 ? 0 : pick == 1 ? static_cast<std::uint8_t>(1u << (random() % 8))
                                             : static_cast<std::uint8_t>(random());
        }
        if (trial % 2) {  // plant a start at a random bit
            std::size_t at = random() % (data.size() * 8);
            // Near the end only the part that fits is written, so cut starts are tried as well.
            for (std::size_t i = 0; i < 22 && at + i < data.size() * 8; ++i) {
                std::size_t bit = at + i;
                std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
                data[bit / 8] = static_cast<std::uint8_t>(i == 16 ? data[bit / 8] | mask : data[bit / 8] & ~mask);
            }
        }
        // Compared with the plain search and not with the planted position, because the random
        // bytes may hold an earlier start and a cut one does not count.
        ASSERT_EQ(dtool::find_picture_start(data.data(), data.size()), start_bit_by_bit(data)) << "trial " << trial;
    }
}

}  // namespace
