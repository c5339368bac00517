#include <cstdint>
#include <cstring>
#include <string>

#include "support/bit_writer.h"
#include "support/library.h"
#include "support/stream_input.h"
#include "bitstream/bit_reader.h"
#include "video/coefficients.h"
#include "video/symbol_decoders.h"

namespace {

using deco_test::BitWriter;

// Scan position to raster index, as H.263 lists the zigzag scan.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// ESCAPE with LAST, RUN and the 8-bit level field.
BitWriter &escape(BitWriter &w, int last, int run, int level8) {
    return w.code("0000 011").bits(last, 1).bits(run, 6).bits(level8, 8);
}

class CoefficientTest : public deco_test::LibraryTest {
protected:
    void SetUp() override { player_ = deco_test::open_channel(176, 144); }

    // Decodes block 2 from the written bits; returns the bits consumed.
    int decode(const BitWriter &w, int quantiser, int inter, int weightMode = 0) {
        deco_test::load_bits(player_, w);
        player_->quantiser = quantiser;
        player_->weightMode = weightMode;
        for (int i = 0; i < 64; ++i) block()[i] = 77;  // clear_blocks must remove this
        deco::clear_blocks(player_);
        deco::decode_block_coefs(player_, 2, inter);
        return player_->cursor.bitPos;
    }
    std::int16_t *block() { return player_->cursor.coefBlocks[2]; }
    // Every coefficient but the one at `index` is 0.
    void expect_only(int index, int value) {
        for (int i = 0; i < 64; ++i) EXPECT_EQ(block()[i], i == index ? value : 0) << "index " << i;
    }

    DecoPlayer *player_ = nullptr;
};

TEST_F(CoefficientTest, InverseQuantisationOfOneEvent) {
    struct Case {
        const char *event;  // code and sign bit
        int quantiser, inter, index, value;
    };
    const Case cases[] = {
        {"0111 0", 5, 1, 0, 15},   {"0111 0", 4, 1, 0, 11},   {"0111 1", 5, 1, 0, -15},
        {"0111 1", 4, 1, 0, -11},  {"0111 0", 5, 0, 1, 15},   {"001110 0", 5, 0, 16, 15},
        {"001110 0", 5, 1, 8, 15}, {"0111 0", 0, 1, 0, -1},   {"0111 1", 0, 1, 0, 1},
        {"0000 0000 101 1", 7, 1, 0, -49},  // LAST 1 RUN 0 LEVEL 3
    };
    for (const Case &c : cases) {
        BitWriter w;
        w.code(c.event).code("1111");
        const int consumed = decode(w, c.quantiser, c.inter);
        EXPECT_EQ(consumed, int(w.bitCount()) - 4) << c.event;
        expect_only(c.index, c.value);
    }
}

TEST_F(CoefficientTest, EscapeLevelsAreEightBitTwosComplement) {
    struct Case {
        int level8, quantiser, value;
    };
    const Case cases[] = {{128, 31, -7967}, {0, 5, 5}, {0, 4, 3}, {127, 1, 255}, {255, 2, -5}};
    for (const Case &c : cases) {
        BitWriter w;
        escape(w, 1, 0, c.level8);
        EXPECT_EQ(decode(w, c.quantiser, 1), 22);
        expect_only(0, c.value);
    }
}

TEST_F(CoefficientTest, IntraWeightingRoundsWithSixAndClamps) {
    struct Case {
        int weightMode, inter;
        int value;
    };
    // QP 31, |LEVEL| 127 at scan position 63: 7905 unweighted.
    const Case cases[] = {{1, 0, 2047}, {0, 0, 7905}, {2, 0, 7905}, {1, 1, 7905}};
    for (const Case &c : cases) {
        BitWriter w;
        escape(w, 1, c.inter ? 63 : 62, 127);
        decode(w, 31, c.inter, c.weightMode);
        expect_only(63, c.value);
    }
    // QP 1, LEVEL -1 at scan position 1: (-3 x 16 + 6) >> 4 = -3.
    BitWriter w;
    w.code("0111 1");
    decode(w, 1, 0, 1);
    expect_only(1, -3);
    // Weights 16 and 19 at scan positions 2 and 3.
    BitWriter w2;
    w2.code("110 1").code("0111 0");
    decode(w2, 1, 0, 1);
    EXPECT_EQ(block()[kZigzag[2]], -3);
    EXPECT_EQ(block()[kZigzag[3]], (3 * 19 + 6) >> 4);
}

TEST_F(CoefficientTest, EventsFillTheBlockInZigzagOrder) {
    BitWriter w;
    for (int p = 0; p < 64; ++p) escape(w, p == 63, 0, p + 1);
    EXPECT_EQ(decode(w, 1, 1), 64 * 22);
    for (int p = 0; p < 64; ++p) EXPECT_EQ(block()[kZigzag[p]], 2 * (p + 1) + 1) << "position " << p;
}

TEST_F(CoefficientTest, BlockEndsPastPosition63OrAtNineZeros) {
    // Sixty-five events without LAST: the last one is consumed and dropped.
    BitWriter w;
    for (int i = 0; i < 65; ++i) w.code("10 1");
    w.code("10 0");
    EXPECT_EQ(decode(w, 3, 1), 65 * 3);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block()[i], -9);

    // A run beyond the block ends it as well.
    BitWriter run;
    run.code("10 0");
    escape(run, 0, 63, 1);
    run.code("10 0");
    EXPECT_EQ(decode(run, 3, 1), 3 + 22);
    expect_only(0, 9);

    // Nine zeros end the block without consuming them.
    BitWriter zeros;
    zeros.code("110 0").code("0000 0000 0").code("10 0");
    EXPECT_EQ(decode(zeros, 3, 1), 4);
    expect_only(1, 9);
}

// A block without weighting read only through the checked readers, event
// by event, from scan position `first` (0 inter, 1 intra).
void decode_checked(DecoPlayer *player, std::int16_t *block, int quantiser, int first = 0) {
    for (int p = first;; ++p) {
        const std::int32_t symbol = deco::read_tcoef(player);
        if (symbol == deco::kNoCode) return;
        int last, run, magnitude;
        bool negative;
        if (symbol == deco::kTcoefEscape) {
            last = int(deco::get_bits(player, 1)) != 0;
            run = int(deco::get_bits(player, 6));
            const int l = int(deco::get_bits(player, 8));
            negative = l >= 128;
            magnitude = negative ? 256 - l : l;
        } else {
            last = symbol >> 12;
            run = (symbol >> 4) & 0xFF;
            magnitude = symbol & 15;
            negative = deco::get_bit(player) != 0;
        }
        p += run;
        if (p > 63) return;
        const int rec = quantiser * (2 * magnitude + 1) - (quantiser & 1 ? 0 : 1);
        block[kZigzag[p]] = std::int16_t(negative ? -rec : rec);
        if (last) return;
    }
}

// Every TCOEF code of LAST 0, with both signs, and escapes between them, in
// a unit cut after each byte: the block, the position and the end flag are
// those of the checked reads, which the decoder uses near the end.
TEST_F(CoefficientTest, BlockCutByTheEndOfTheUnitMatchesTheCheckedReads) {
    // The codes of LAST 0 and RUN 0 (levels 1 to 12) and RUN 1 (levels 1
    // to 6), short and long, without their sign bits.
    const char *const codes[] = {"10",        "1111",       "010101",     "0010111",     "00011111",    "000100101",
                                 "000100100", "0000100001", "0000100000", "00000000111", "00000000110", "00000100000",
                                 "110",       "010100",     "00011110",   "0000001111",  "00000100001", "000001010000"};
    BitWriter w;
    int events = 0;
    for (const char *code : codes) {
        w.code(code).bits(events & 1, 1);
        if (++events % 5 == 0) escape(w, 0, 0, 256 - events);
    }
    w.code("0111 1");  // LAST 1, RUN 0, LEVEL -1
    for (int i = 0; i < 8; ++i) w.byte(0xA5);
    const std::int32_t whole = std::int32_t(w.bytes().size());
    // Quantisers below 4 take ESCAPE in the pair path, the others apart.
    for (const int quantiser : {2, 4, 7}) {
        for (std::int32_t length = 0; length <= whole; ++length) {
            deco_test::load_bits(player_, w);
            player_->quantiser = quantiser;
            player_->cursor.length = length;
            deco::clear_blocks(player_);
            decode_checked(player_, player_->cursor.coefBlocks[3], quantiser);
            const std::int32_t checkedPos = player_->cursor.bitPos;
            const std::int32_t checkedEnd = player_->endOfData;

            player_->cursor.bitPos = 0;
            player_->endOfData = 0;
            deco::decode_block_coefs(player_, 2, 1);
            SCOPED_TRACE("length " + std::to_string(length) + ", quantiser " + std::to_string(quantiser));
            EXPECT_EQ(player_->cursor.bitPos, checkedPos);
            EXPECT_EQ(player_->endOfData, checkedEnd);
            for (int i = 0; i < 64; ++i) EXPECT_EQ(block()[i], player_->cursor.coefBlocks[3][i]) << "index " << i;
        }
    }
}

TEST_F(CoefficientTest, IntraDcValues) {
    struct Case {
        int d, value;
    };
    const Case cases[] = {{255, 1024}, {128, 1024}, {1, 8}, {0, 0}, {254, 2032}};
    for (const Case &c : cases) {
        BitWriter w;
        for (int k = 0; k < 6; ++k) w.byte(std::uint8_t(k == 4 ? c.d : 2));
        w.byte(0xFF);
        deco_test::load_bits(player_, w);
        deco::clear_blocks(player_);
        deco::EscapeTally tally{};
        deco::decode_macroblock_coefs(player_, 0, true, false, tally);
        EXPECT_EQ(player_->cursor.bitPos, 48);
        EXPECT_EQ(player_->cursor.coefBlocks[4][0], c.value) << c.d;
        for (int i = 1; i < 64; ++i) EXPECT_EQ(player_->cursor.coefBlocks[4][i], 0);
        EXPECT_EQ(player_->cursor.coefBlocks[5][0], 16);
    }
}

// Every LAST and RUN of ESCAPE, after a short event and with a level
// that changes from case to case, read merged and apart at a quantiser
// below 4 and one above: the block and the position are those of the
// checked reads. A merged ESCAPE takes its event from an entry of its own
// by LAST and RUN: a wrong RUN, LAST or level in one of them fails here.
TEST_F(CoefficientTest, EveryEscapeLastAndRunMergedAndApart) {
    for (int last = 0; last <= 1; ++last) {
        for (int run = 0; run < 64; ++run) {
            BitWriter w;
            w.code("110 1");  // RUN 1 |LEVEL| 1, -: the escape starts after position 1
            escape(w, last, run, (37 * run + 101 * last) % 255 + 1);
            if (!last) w.code("0111 1");  // LAST 1 RUN 0 |LEVEL| 1, -
            for (int i = 0; i < 16; ++i) w.byte(0x5A);
            for (const int quantiser : {2, 6}) {
                for (const bool merged : {false, true}) {
                    SCOPED_TRACE("last " + std::to_string(last) + ", run " + std::to_string(run) + ", quantiser " +
                                 std::to_string(quantiser) + ", merged " + std::to_string(merged));
                    deco_test::load_bits(player_, w);
                    player_->quantiser = quantiser;
                    deco::clear_blocks(player_);
                    decode_checked(player_, player_->cursor.coefBlocks[0], quantiser);
                    const std::int32_t checkedPos = player_->cursor.bitPos;

                    player_->cursor.bitPos = 0;
                    deco::EscapeTally tally{};
                    deco::decode_macroblock_coefs(player_, 0x01, false, merged, tally);
                    EXPECT_EQ(player_->cursor.bitPos, checkedPos);
                    for (int i = 0; i < 64; ++i) {
                        EXPECT_EQ(player_->cursor.coefBlocks[5][i], player_->cursor.coefBlocks[0][i]) << "index " << i;
                    }
                }
            }
        }
    }
}

// The ESCAPEs of a macroblock read apart are counted, from the register
// window and near the unit's end through the checked reads alike; merged,
// and below quantiser 4, none are.
TEST_F(CoefficientTest, EscapesReadApartAreTallied) {
    BitWriter w;
    w.code("110 1");  // block 4: RUN 1 |LEVEL| 1, then two ESCAPEs
    escape(w, 0, 2, 7);
    escape(w, 1, 0, 250);
    escape(w, 1, 5, 3);  // block 5: one ESCAPE
    const std::int32_t bits = std::int32_t(w.bitCount());
    for (const bool room : {false, true}) {
        BitWriter unit = w;
        for (int i = 0; i < (room ? 16 : 1); ++i) unit.byte(0x5A);
        for (const int quantiser : {2, 6}) {
            for (const bool merged : {false, true}) {
                deco_test::load_bits(player_, unit);
                player_->quantiser = quantiser;
                deco::clear_blocks(player_);
                deco::EscapeTally tally{};
                deco::decode_macroblock_coefs(player_, 0x03, false, merged, tally);
                const bool apart = quantiser >= 4 && !merged;
                EXPECT_EQ(player_->cursor.bitPos, bits);
                EXPECT_EQ(tally.escapes, apart ? 3 : 0) << "room " << room << " quantiser " << quantiser;
                EXPECT_EQ(tally.bits, apart ? bits : 0);
            }
        }
    }
}

// A whole macroblock, intra with and without weighting and inter, blocks
// ending past position 63, in a unit cut after each byte, with ESCAPE read
// merged and apart: the blocks, the position and the end flag are those of
// reading it block by block through the checked reads (with weighting,
// through the block reader's own). Read apart, its bits are tallied.
TEST_F(CoefficientTest, MacroblockReadsAsItsBlocksOneByOne) {
    const int pattern = 0x2F;  // blocks 0, 2, 3, 4 and 5 coded
    for (const bool intra : {true, false}) {
        BitWriter w;
        for (int k = 0; k < 6; ++k) {
            if (intra) w.byte(std::uint8_t(40 * k + 3));
            if (!(pattern & (1 << (5 - k)))) continue;
            // Blocks ended by a run past position 63 instead of LAST: by an
            // escape; by the second of two short events that one lookup
            // reads together; by the first of them, the second then being
            // the next block's.
            if (k == 0) {
                escape(w, 0, 62, 1);
                w.code("10 0").code("110 1");
                continue;
            }
            if (k == 2) {
                w.code("10 0");
                escape(w, 0, 63, 1);
                continue;
            }
            if (k == 3) {
                escape(w, 0, 62, 1);
                w.code("1110 0");
                continue;
            }
            w.code("110 1").code("1111 0");  // RUN 1 |LEVEL| 1, -; RUN 0 |LEVEL| 2, +
            escape(w, 0, 3, 200);
            // Block 4 ends at a short LAST, block 5 at an escaped one.
            if (k == 5) {
                escape(w, 1, 1, 9);
            } else {
                w.code("0111 1");  // LAST 1 RUN 0 |LEVEL| 1, -
            }
        }
        // Room enough that whole units read their last block from the window.
        for (int i = 0; i < 16; ++i) w.byte(0x5A);
        const std::int32_t whole = std::int32_t(w.bytes().size());
        for (const int quantiser : {2, 6}) {
            for (const int weightMode : {0, 1}) {
                for (std::int32_t length = 0; length <= whole; ++length) {
                    for (const bool merged : {false, true}) {
                        SCOPED_TRACE("intra " + std::to_string(intra) + ", quantiser " + std::to_string(quantiser) +
                                     ", weighting " + std::to_string(weightMode) + ", length " + std::to_string(length) +
                                     ", merged " + std::to_string(merged));
                        deco_test::load_bits(player_, w);
                        player_->quantiser = quantiser;
                        player_->weightMode = weightMode;
                        player_->cursor.length = length;
                        deco::clear_blocks(player_);
                        std::int16_t expected[6][64];
                        for (int k = 0; k < 6; ++k) {
                            if (intra) {
                                int d = int(deco::get_bits(player_, 8));
                                if (d == 255) d = 128;
                                player_->cursor.coefBlocks[k][0] = std::int16_t(8 * d);
                            }
                            if (!(pattern & (1 << (5 - k)))) {
                                // Not coded.
                            } else if (weightMode == 0) {
                                decode_checked(player_, player_->cursor.coefBlocks[k], quantiser, intra ? 1 : 0);
                            } else {
                                deco::decode_block_coefs(player_, k, intra ? 0 : 1);
                            }
                            std::memcpy(expected[k], player_->cursor.coefBlocks[k], sizeof expected[k]);
                        }
                        const std::int32_t expectedPos = player_->cursor.bitPos;
                        const std::int32_t expectedEnd = player_->endOfData;

                        player_->cursor.bitPos = 0;
                        player_->endOfData = 0;
                        deco::clear_blocks(player_);
                        deco::EscapeTally tally{};
                        deco::decode_macroblock_coefs(player_, pattern, intra, merged, tally);
                        EXPECT_EQ(player_->cursor.bitPos, expectedPos);
                        EXPECT_EQ(player_->endOfData, expectedEnd);
                        for (int k = 0; k < 6; ++k) {
                            for (int i = 0; i < 64; ++i) {
                                EXPECT_EQ(player_->cursor.coefBlocks[k][i], expected[k][i])
                                    << "block " << k << " index " << i;
                            }
                        }
                        const bool apart = quantiser >= 4 && !merged;
                        if (!apart) {
                            EXPECT_EQ(tally.escapes, 0);
                        }
                        EXPECT_EQ(tally.bits, apart ? expectedPos : 0);
                    }
                }
            }
        }
    }
}

}  // namespace
