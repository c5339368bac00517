#include <cstdint>
#include <cstring>

#include "core/library.h"
#include "support/bit_writer.h"
#include "support/library.h"
#include "support/stream_input.h"
#include "video/macroblock_layer.h"

namespace {

using deco_test::BitWriter;
using deco_test::PictureFields;

constexpr std::uint8_t kUntouched = 0xEE;

// An intra macroblock with CBPC 00 and no luma block coded ("1", "0011"),
// followed by the six INTRADC bytes.
BitWriter &flat_intra_macroblock(BitWriter &w, const int (&dc)[6]) {
    w.code("1").code("0011");
    for (int d : dc) w.byte(std::uint8_t(d));
    return w;
}

// Bits that cannot start a start code, standing for the unit's trailer.
BitWriter &trailer(BitWriter &w) { return w.code("1111 1111 1111 1111 1111 1111 1111 1111"); }

class MacroblockLayerTest : public deco_test::LibraryTest {
protected:
    void open(int width, int height) {
        player_ = deco_test::open_channel(width, height);
        const std::size_t bytes = std::size_t(width) * height * 3 / 2;
        std::memset(player_->currentStore.y, kUntouched, bytes);
    }
    // Decodes the written bits as one picture; the trailer's bits are not
    // counted in what decode returns, the bits the macroblocks consumed.
    int decode(const BitWriter &w, const PictureFields &fields) {
        deco_test::load_bits(player_, w);
        deco_test::set_picture(player_, fields);
        damaged_ = deco::decode_macroblocks(player_, deco::g_library.kernels);
        return player_->cursor.bitPos;
    }
    std::uint8_t y(int column, int row) const { return player_->currentStore.y[row * player_->width + column]; }
    std::uint8_t u(int column, int row) const { return player_->currentStore.u[row * (player_->width / 2) + column]; }
    std::uint8_t v(int column, int row) const { return player_->currentStore.v[row * (player_->width / 2) + column]; }
    // Every pixel of the 8x8 luma block at (x, y) equals value.
    void expect_luma_block(int x0, int y0, int value) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) ASSERT_EQ(y(x0 + c, y0 + r), value) << "at " << x0 + c << "," << y0 + r;
        }
    }
    void expect_chroma_blocks(int x0, int y0, int uValue, int vValue) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                ASSERT_EQ(u(x0 + c, y0 + r), uValue);
                ASSERT_EQ(v(x0 + c, y0 + r), vValue);
            }
        }
    }
    int type(int row, int column) const { return player_->mbTypes[row + 1][column + 1]; }
    std::int32_t vector(int component, int slot, int row, int column) const {
        return player_->motionVectors[component][slot][row + 1][column + 1];
    }

    DecoPlayer *player_ = nullptr;
    bool damaged_ = false;  // what the last decode returned
};

TEST_F(MacroblockLayerTest, IntraPictureDecodesToTheHandComputedPixels) {
    open(32, 32);
    BitWriter w;
    // Macroblock 0: block 0 coded (CBPY for intra pattern 1000) with one
    // event LAST 1, RUN 0, LEVEL +1 at scan position 1, QP 5: coefficient 15
    // beside the DC of 1024.
    w.code("1").code("00010");
    w.byte(128).code("0111 0");
    for (int d : {20, 30, 40, 50, 60}) w.byte(std::uint8_t(d));
    flat_intra_macroblock(w, {1, 2, 3, 254, 255, 0});
    flat_intra_macroblock(w, {100, 101, 102, 103, 104, 105});
    flat_intra_macroblock(w, {200, 201, 202, 203, 204, 205});
    const int bits = int(w.bitCount());
    trailer(w);
    EXPECT_EQ(decode(w, {.inter = 0, .quantiser = 5}), bits);
    EXPECT_EQ(player_->endOfData, 0);

    const int row0[8] = {131, 130, 129, 129, 127, 127, 126, 125};
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) EXPECT_EQ(y(c, r), row0[c]);
    }
    expect_luma_block(8, 0, 20);
    expect_luma_block(0, 8, 30);
    expect_luma_block(8, 8, 40);
    expect_chroma_blocks(0, 0, 50, 60);
    // 254 is clamped to 253 and 255 stands for 128.
    expect_luma_block(16, 0, 1);
    expect_luma_block(24, 0, 2);
    expect_luma_block(16, 8, 3);
    expect_luma_block(24, 8, 253);
    expect_chroma_blocks(8, 0, 128, 0);
    expect_luma_block(0, 16, 100);
    expect_luma_block(8, 24, 103);
    expect_chroma_blocks(0, 8, 104, 105);
    expect_luma_block(24, 24, 203);
    expect_chroma_blocks(8, 8, 204, 205);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(type(n / 2, n % 2), 3);
}

TEST_F(MacroblockLayerTest, AllNotCodedInterPictureConsumesOneBitPerMacroblock) {
    open(176, 144);
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 11; ++c) {
            player_->mbTypes[r + 1][c + 1] = 3;
            player_->motionVectors[0][0][r + 1][c + 1] = 7;
            player_->motionVectors[1][0][r + 1][c + 1] = -7;
        }
    }
    BitWriter w;
    for (int n = 0; n < 99; ++n) w.code("1");
    trailer(w);
    EXPECT_EQ(decode(w, {.inter = 1}), 99);
    EXPECT_EQ(player_->endOfData, 0);
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 11; ++c) {
            EXPECT_EQ(type(r, c), 0);
            EXPECT_EQ(vector(0, 0, r, c), 0);
            EXPECT_EQ(vector(1, 0, r, c), 0);
        }
    }
}

// With a short trailer the headers lie near the end of the unit, with a
// long one far from it: both ways of reading a header meet the stuffing.
TEST_F(MacroblockLayerTest, StuffingIsFollowedByAFreshCodBit) {
    for (const int trailerWords : {1, 12}) {
        SCOPED_TRACE(trailerWords);
        open(32, 16);
        BitWriter w;
        w.code("0").code("0000 0000 1").code("1");                 // macroblock 0: stuffing, not coded
        w.code("0").code("0000 0000 1").code("0").code("0000 0000 1").code("1");  // macroblock 1
        const int bits = int(w.bitCount());
        for (int i = 0; i < trailerWords; ++i) trailer(w);
        EXPECT_EQ(decode(w, {.inter = 1}), bits);
        EXPECT_EQ(type(0, 0), 0);
        EXPECT_EQ(type(0, 1), 0);

        // In an intra picture the MCBPC follows the stuffing directly.
        open(16, 16);
        BitWriter intra;
        intra.code("0000 0000 1").code("0000 0000 1");
        flat_intra_macroblock(intra, {9, 9, 9, 9, 9, 9});
        const int intraBits = int(intra.bitCount());
        for (int i = 0; i < trailerWords; ++i) trailer(intra);
        EXPECT_EQ(decode(intra, {.inter = 0}), intraBits);
        expect_luma_block(8, 8, 9);
    }
}

TEST_F(MacroblockLayerTest, QuantiserTypesCarryNoDquant) {
    open(16, 16);
    // INTER+Q, CBPC 00, CBPY 11 (nothing coded), MVD +2 and -1.
    BitWriter inter;
    inter.code("0").code("011").code("11").code("0010").code("011");
    const int interBits = int(inter.bitCount());
    trailer(inter);
    EXPECT_EQ(decode(inter, {.inter = 1}), interBits);
    EXPECT_EQ(type(0, 0), 1);
    EXPECT_EQ(vector(0, 0, 0, 0), 2);
    EXPECT_EQ(vector(1, 0, 0, 0), -1);

    // INTRA+Q, CBPC 00, CBPY for intra pattern 0000: the INTRADC follows.
    BitWriter intra;
    intra.code("0001").code("0011");
    for (int d : {64, 65, 66, 67, 68, 69}) intra.byte(std::uint8_t(d));
    const int intraBits = int(intra.bitCount());
    trailer(intra);
    EXPECT_EQ(decode(intra, {.inter = 0}), intraBits);
    EXPECT_EQ(type(0, 0), 4);
    expect_luma_block(0, 0, 64);
    expect_luma_block(8, 8, 67);
    expect_chroma_blocks(0, 0, 68, 69);
}

// Every MCBPC of inter pictures with every CBPY, through the window (a long
// trailer) and the checked reads: the header must take its codes' bits and
// then the vectors, INTRADCs and blocks its type and pattern call for.
TEST_F(MacroblockLayerTest, EveryInterMcbpcWithEveryCbpy) {
    // By type and CBPC (Cb Cr).
    const char *const mcbpcCodes[5][4] = {
        {"1", "0011", "0010", "000101"},
        {"011", "0000111", "0000110", "000000101"},
        {"010", "0000101", "0000100", "00000101"},
        {"00011", "00000100", "00000011", "0000011"},
        {"000100", "000000100", "000000011", "000000010"},
    };
    // By intra pattern Y1 Y2 Y3 Y4; the inter pattern is its complement.
    const char *const cbpyCodes[16] = {"0011",  "00101",  "00100", "1001", "00011", "0111", "000010", "1011",
                                       "00010", "000011", "0101",  "1010", "0100",  "1000", "0110",   "11"};
    for (const int trailerWords : {1, 12}) {
        for (int mbType = 0; mbType < 5; ++mbType) {
            for (int cbpc = 0; cbpc < 4; ++cbpc) {
                for (int intraPattern = 0; intraPattern < 16; ++intraPattern) {
                    SCOPED_TRACE(testing::Message() << "trailer " << trailerWords << " type " << mbType << " cbpc "
                                                    << cbpc << " cbpy " << intraPattern);
                    const bool intra = mbType >= 3;
                    const int luma = intra ? intraPattern : intraPattern ^ 15;
                    open(16, 16);
                    BitWriter w;
                    w.code("0").code(mcbpcCodes[mbType][cbpc]).code(cbpyCodes[intraPattern]);
                    const int vectors = mbType == 2 ? 4 : intra ? 0 : 1;
                    for (int i = 0; i < vectors; ++i) w.code("1").code("1");  // MVD 0, 0
                    const int coded = __builtin_popcount(unsigned(luma)) + __builtin_popcount(unsigned(cbpc));
                    if (intra) {
                        // INTRADC of each block, each coded one followed by its event.
                        const int pattern = (luma << 2) | cbpc;
                        for (int k = 0; k < 6; ++k) {
                            w.byte(128);
                            if (pattern & (1 << (5 - k))) w.code("0111").code("0");
                        }
                    } else {
                        for (int k = 0; k < coded; ++k) w.code("0111").code("0");  // LAST, RUN 0, LEVEL 1
                    }
                    const int bits = int(w.bitCount());
                    for (int i = 0; i < trailerWords; ++i) trailer(w);
                    EXPECT_EQ(decode(w, {.inter = 1, .quantiser = 4}), bits);
                    EXPECT_EQ(type(0, 0), mbType);
                    EXPECT_FALSE(damaged_);
                    Deco_DeletePlayer(player_->slot);
                }
            }
        }
    }
}

TEST_F(MacroblockLayerTest, OptionFlagFourGivesIntraMacroblocksAVectorThatIsNotKept) {
    open(16, 16);
    BitWriter w;
    w.code("1").code("0011").code("010").code("0010");  // MVD +1, +2
    for (int d : {11, 12, 13, 14, 15, 16}) w.byte(std::uint8_t(d));
    const int bits = int(w.bitCount());
    trailer(w);
    player_->motionVectors[0][0][1][1] = 5;
    player_->motionVectors[1][0][1][1] = 5;
    EXPECT_EQ(decode(w, {.inter = 0, .option4 = 1}), bits);
    EXPECT_EQ(vector(0, 0, 0, 0), 0);
    EXPECT_EQ(vector(1, 0, 0, 0), 0);
    expect_luma_block(0, 0, 11);
    expect_chroma_blocks(0, 0, 15, 16);
}

TEST_F(MacroblockLayerTest, Inter4vDecodesFourPredictedBlockVectors) {
    open(16, 16);
    player_->motionVectors[0][0][1][1] = 5;
    player_->motionVectors[1][0][1][1] = -5;
    BitWriter w;
    w.code("0").code("010").code("11");
    w.code("0010").code("011");  // slot 1: (+2, -1) on prediction (0, 0)
    w.code("010").code("1");     // slot 2: (+1, 0) on its slot 1
    w.code("011").code("010");   // slot 3: (-1, +1) on median(0, slot 1, slot 2)
    w.code("1").code("1");       // slot 4: median of slots 3, 1 and 2
    const int bits = int(w.bitCount());
    trailer(w);
    EXPECT_EQ(decode(w, {.inter = 1}), bits);
    EXPECT_EQ(type(0, 0), 2);
    const int expected[5][2] = {{5, -5}, {2, -1}, {3, -1}, {1, 0}, {2, -1}};
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(vector(0, slot, 0, 0), expected[slot][0]) << "slot " << slot;
        EXPECT_EQ(vector(1, slot, 0, 0), expected[slot][1]) << "slot " << slot;
    }
}

TEST_F(MacroblockLayerTest, LastMacroblockOfARowSitsAtWidthMinus16) {
    for (const int width : {176, 180}) {
        open(width, 16);
        BitWriter w;
        for (int column = 0; column < 11; ++column) {
            const int d = 10 + column;
            flat_intra_macroblock(w, {d, d, d, d, d, d});
        }
        trailer(w);
        decode(w, {.inter = 0});
        const int last = width - 16;
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < width; ++c) {
                int expected = c >= last ? 20 : 10 + c / 16;
                if (c >= 160 && c < last) expected = kUntouched;
                ASSERT_EQ(y(c, r), expected) << "width " << width << " at " << c << "," << r;
            }
        }
        for (int c = 0; c < width / 2; ++c) {
            int expected = c >= last / 2 ? 20 : 10 + c / 8;
            if (c >= 80 && c < last / 2) expected = kUntouched;
            ASSERT_EQ(u(c, 0), expected) << "width " << width << " at " << c;
        }
        Deco_DeletePlayer(player_->slot);
    }
}

TEST_F(MacroblockLayerTest, StartCodesInsideTheData) {
    struct Case {
        const char *startCode;
        bool ends;
    };
    const Case cases[] = {
        {"0000 0000 0000 0000 1 00000", true},   // picture start
        {"0000 0000 0000 0000 1 11111", true},   // end of sequence
        {"0000 0000 0000 0000 1 00011", false},  // group of blocks: read as data
    };
    // Followed by a short trailer, the headers are read through the
    // checked reads; followed by a long one, through the register window.
    for (const Case &c : cases) {
        for (const int trailers : {1, 8}) {
            open(48, 16);
            BitWriter w;
            flat_intra_macroblock(w, {40, 41, 42, 43, 44, 45});
            const int bits = int(w.bitCount());
            w.code("000");  // the search moves bit by bit
            w.code(c.startCode);
            for (int t = 0; t < trailers; ++t) trailer(w);
            EXPECT_EQ(decode(w, {.inter = 0}), bits + 3) << c.startCode << " trailers " << trailers;
            EXPECT_EQ(player_->endOfData, 0);
            // Only the start code read as data gives macroblocks of no code.
            EXPECT_EQ(damaged_, !c.ends) << c.startCode << " trailers " << trailers;
            // The macroblock parsed before the start code is reconstructed.
            expect_luma_block(8, 8, 43);
            expect_chroma_blocks(0, 0, 44, 45);
            if (c.ends) {
                EXPECT_EQ(y(16, 0), kUntouched);
                EXPECT_EQ(y(47, 15), kUntouched);
            } else {
                // The zeros of the prefix are no MCBPC code: type 7, no bit read.
                EXPECT_EQ(type(0, 1), 7);
                EXPECT_EQ(type(0, 2), 7);
            }
            Deco_DeletePlayer(player_->slot);
        }
    }
}

TEST_F(MacroblockLayerTest, DataEndingEarlyOrInZeros) {
    // The unit ends after the first of two macroblocks: the loop stops at
    // the end of the data, and the first macroblock is still reconstructed.
    open(32, 16);
    BitWriter cut;
    flat_intra_macroblock(cut, {70, 71, 72, 73, 74, 75});
    decode(cut, {.inter = 0});
    EXPECT_EQ(player_->endOfData, 1);
    expect_luma_block(0, 0, 70);
    expect_chroma_blocks(0, 0, 74, 75);
    EXPECT_EQ(y(16, 0), kUntouched);

    // All macroblocks present, then only zeros to the end: the check after
    // the last macroblock runs into the end of the data.
    open(16, 16);
    BitWriter zeros;
    flat_intra_macroblock(zeros, {80, 81, 82, 83, 84, 85});
    zeros.code("0000 0000 0000 0000 0000 0000");
    decode(zeros, {.inter = 0});
    EXPECT_EQ(player_->endOfData, 1);
    expect_luma_block(8, 8, 83);

    // Zeros and then a start code within the unit end it cleanly.
    open(16, 16);
    BitWriter clean;
    flat_intra_macroblock(clean, {90, 91, 92, 93, 94, 95});
    const int bits = int(clean.bitCount());
    clean.code("0000 0000 0000 0000 0000 0000 1 00000");
    trailer(clean);
    // The search stops on the sixteen zeros just before the 1.
    EXPECT_EQ(decode(clean, {.inter = 0}), bits + 8);
    EXPECT_EQ(player_->endOfData, 0);
}

}  // namespace
