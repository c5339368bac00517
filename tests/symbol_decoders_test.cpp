/*
 * Runs the symbol decoders for macroblock headers, motion vectors and coefficients over
 * hand-written code words and checks both the value returned and the number of bits consumed. The
 * expected codes sit in tables; the fixture writes one code and a tail into a channel's input
 * buffer, calls the decoder through a function pointer and reads the cursor back. Two further
 * tests cover bit patterns outside the tables and reads beyond the end of the unit. Every decode
 * reloads the buffer, so no case depends on the one before it.
 */
#include <cstdint>
#include <string>

#include "support/bit_writer.h"
#include "support/library.h"
#include "support/stream_input.h"
#include "bitstream/bit_reader.h"
#include "video/symbol_decoders.h"

namespace {

using deco_test::BitWriter;
using deco_test::LibraryTest;

// The decoders return both fields in one number, type + 16 * cbpc: type 4 with cbpc 10 is 4 + 32 =
// 36.
struct McbpcCase {
    int type;
    int cbpc;
    const char *code;
};
struct CbpyCase {
    // One bit per luma block, Y1 in the highest, as an inter macroblock reads it. An intra
    // macroblock uses the same codes for the inverted pattern: 0011 stands here as 1111 but means
    // no coded block in intra.
    int interPattern;
    const char *code;
};
struct MvdCase {
    // In half-pels, -32 to 31; the tests compare it modulo 64.
    int difference;
    const char *code;
};
struct TcoefCase {
    // Level is a magnitude from 1 up. The sign is a separate bit after the code and is not part of
    // the strings.
    int last, run, level;
    const char *code;
};

// H.263 Tables 7, 8, 9, 14 and 16 as the standard prints them.
const McbpcCase kIntraMcbpc[] = {
    {3, 0b00, "1"},
    {3, 0b01, "001"},
    {3, 0b10, "010"},
    {3, 0b11, "011"},
    {4, 0b00, "0001"},
    {4, 0b01, "000001"},
    {4, 0b10, "000010"},
    {4, 0b11, "000011"},
};

// The same string can mean something else than in the intra table: "1" is type 0 here and type 3
// there, so each picture type needs its own decoder. The COD bit that comes before this code in an
// inter picture is not included.
const McbpcCase kInterMcbpc[] = {
    {0, 0b00, "1"},
    {0, 0b01, "0011"},
    {0, 0b10, "0010"},
    {0, 0b11, "000101"},
    {1, 0b00, "011"},
    {1, 0b01, "0000111"},
    {1, 0b10, "0000110"},
    {1, 0b11, "000000101"},
    {2, 0b00, "010"},
    {2, 0b01, "0000101"},
    {2, 0b10, "0000100"},
    {2, 0b11, "00000101"},
    {3, 0b00, "00011"},
    {3, 0b01, "00000100"},
    {3, 0b10, "00000011"},
    {3, 0b11, "0000011"},
    {4, 0b00, "000100"},
    {4, 0b01, "000000100"},
    {4, 0b10, "000000011"},
    {4, 0b11, "000000010"},
};

const CbpyCase kCbpyCodes[] = {
    {0b1111, "0011"},
    {0b1110, "00101"},
    {0b1101, "00100"},
    {0b1100, "1001"},
    {0b1011, "00011"},
    {0b1010, "0111"},
    {0b1001, "000010"},
    {0b1000, "1011"},
    {0b0111, "00010"},
    {0b0110, "000011"},
    {0b0101, "0101"},
    {0b0100, "1010"},
    {0b0011, "0100"},
    {0b0010, "1000"},
    {0b0001, "0110"},
    {0b0000, "11"},
};

// Listed in the order of the decoded values 0 to 63, so -32 follows 31. Apart from 0 and -32, a
// difference and its negative share all bits but the last, which is 0 for positive and 1 for
// negative: 5 is 00001010 and -5 is 00001011.
const MvdCase kMvdCodes[] = {
    {0, "1"},
    {1, "010"},
    {2, "0010"},
    {3, "00010"},
    {4, "0000110"},
    {5, "00001010"},
    {6, "00001000"},
    {7, "00000110"},
    {8, "0000010110"},
    {9, "0000010100"},
    {10, "0000010010"},
    {11, "00000100010"},
    {12, "00000100000"},
    {13, "00000011110"},
    {14, "00000011100"},
    {15, "00000011010"},
    {16, "00000011000"},
    {17, "00000010110"},
    {18, "00000010100"},
    {19, "00000010010"},
    {20, "00000010000"},
    {21, "00000001110"},
    {22, "00000001100"},
    {23, "00000001010"},
    {24, "00000001000"},
    {25, "000000001110"},
    {26, "000000001100"},
    {27, "000000001010"},
    {28, "000000001000"},
    {29, "000000000110"},
    {30, "000000000100"},
    {31, "0000000000110"},
    {-32, "0000000000101"},
    {-31, "0000000000111"},
    {-30, "000000000101"},
    {-29, "000000000111"},
    {-28, "000000001001"},
    {-27, "000000001011"},
    {-26, "000000001101"},
    {-25, "000000001111"},
    {-24, "00000001001"},
    {-23, "00000001011"},
    {-22, "00000001101"},
    {-21, "00000001111"},
    {-20, "00000010001"},
    {-19, "00000010011"},
    {-18, "00000010101"},
    {-17, "00000010111"},
    {-16, "00000011001"},
    {-15, "00000011011"},
    {-14, "00000011101"},
    {-13, "00000011111"},
    {-12, "00000100001"},
    {-11, "00000100011"},
    {-10, "0000010011"},
    {-9, "0000010101"},
    {-8, "0000010111"},
    {-7, "00000111"},
    {-6, "00001001"},
    {-5, "00001011"},
    {-4, "0000111"},
    {-3, "00011"},
    {-2, "0011"},
    {-1, "011"},
};

// Combinations that are not listed, such as last 0, run 0, level 13, have no code of their own and
// are sent after the escape code.
const TcoefCase kTcoefCodes[] = {
    {0, 0, 1, "10"},
    {0, 0, 2, "1111"},
    {0, 0, 3, "010101"},
    {0, 0, 4, "0010111"},
    {0, 0, 5, "00011111"},
    {0, 0, 6, "000100101"},
    {0, 0, 7, "000100100"},
    {0, 0, 8, "0000100001"},
    {0, 0, 9, "0000100000"},
    {0, 0, 10, "00000000111"},
    {0, 0, 11, "00000000110"},
    {0, 0, 12, "00000100000"},
    {0, 1, 1, "110"},
    {0, 1, 2, "010100"},
    {0, 1, 3, "00011110"},
    {0, 1, 4, "0000001111"},
    {0, 1, 5, "00000100001"},
    {0, 1, 6, "000001010000"},
    {0, 2, 1, "1110"},
    {0, 2, 2, "00011101"},
    {0, 2, 3, "0000001110"},
    {0, 2, 4, "000001010001"},
    {0, 3, 1, "01101"},
    {0, 3, 2, "000100011"},
    {0, 3, 3, "0000001101"},
    {0, 4, 1, "01100"},
    {0, 4, 2, "000100010"},
    {0, 4, 3, "000001010010"},
    {0, 5, 1, "01011"},
    {0, 5, 2, "0000001100"},
    {0, 5, 3, "000001010011"},
    {0, 6, 1, "010011"},
    {0, 6, 2, "0000001011"},
    {0, 6, 3, "000001010100"},
    {0, 7, 1, "010010"},
    {0, 7, 2, "0000001010"},
    {0, 8, 1, "010001"},
    {0, 8, 2, "0000001001"},
    {0, 9, 1, "010000"},
    {0, 9, 2, "0000001000"},
    {0, 10, 1, "0010110"},
    {0, 10, 2, "000001010101"},
    {0, 11, 1, "0010101"},
    {0, 12, 1, "0010100"},
    {0, 13, 1, "00011100"},
    {0, 14, 1, "00011011"},
    {0, 15, 1, "000100001"},
    {0, 16, 1, "000100000"},
    {0, 17, 1, "000011111"},
    {0, 18, 1, "000011110"},
    {0, 19, 1, "000011101"},
    {0, 20, 1, "000011100"},
    {0, 21, 1, "000011011"},
    {0, 22, 1, "000011010"},
    {0, 23, 1, "00000100010"},
    {0, 24, 1, "00000100011"},
    {0, 25, 1, "000001010110"},
    {0, 26, 1, "000001010111"},
    {1, 0, 1, "0111"},
    {1, 0, 2, "000011001"},
    {1, 0, 3, "00000000101"},
    {1, 1, 1, "001111"},
    {1, 1, 2, "00000000100"},
    {1, 2, 1, "001110"},
    {1, 3, 1, "001101"},
    {1, 4, 1, "001100"},
    {1, 5, 1, "0010011"},
    {1, 6, 1, "0010010"},
    {1, 7, 1, "0010001"},
    {1, 8, 1, "0010000"},
    {1, 9, 1, "00011010"},
    {1, 10, 1, "00011001"},
    {1, 11, 1, "00011000"},
    {1, 12, 1, "00010111"},
    {1, 13, 1, "00010110"},
    {1, 14, 1, "00010101"},
    {1, 15, 1, "00010100"},
    {1, 16, 1, "00010011"},
    {1, 17, 1, "000011000"},
    {1, 18, 1, "000010111"},
    {1, 19, 1, "000010110"},
    {1, 20, 1, "000010101"},
    {1, 21, 1, "000010100"},
    {1, 22, 1, "000010011"},
    {1, 23, 1, "000010010"},
    {1, 24, 1, "000010001"},
    {1, 25, 1, "0000000111"},
    {1, 26, 1, "0000000110"},
    {1, 27, 1, "0000000101"},
    {1, 28, 1, "0000000100"},
    {1, 29, 1, "00000100100"},
    {1, 30, 1, "00000100101"},
    {1, 31, 1, "00000100110"},
    {1, 32, 1, "00000100111"},
    {1, 33, 1, "000001011000"},
    {1, 34, 1, "000001011001"},
    {1, 35, 1, "000001011010"},
    {1, 36, 1, "000001011011"},
    {1, 37, 1, "000001011100"},
    {1, 38, 1, "000001011101"},
    {1, 39, 1, "000001011110"},
    {1, 40, 1, "000001011111"},
};

// Counts characters, so the table strings must be written without spaces, although BitWriter would
// ignore them.
int bit_length(const char *code) { return int(std::string(code).size()); }

using Decoder = std::int32_t (*)(DecoPlayer *);

class SymbolDecoderTest : public LibraryTest {
protected:
    // The fixture does not own the record: LibraryTest::TearDown deletes the channel after each
    // test, and the next test opens a new one.
    void SetUp() override { player_ = deco_test::open_channel(176, 144); }

    // Decodes one symbol from the code followed by `tail`; returns the value
    // and leaves the bits consumed in consumed_.
    std::int32_t decode(Decoder decoder, const std::string &code, const char *tail) {
        BitWriter w;
        w.code(code).code(tail);
        // Also resets the cursor and endOfData, and puts 16 zero bytes after the tail for decoders
        // that look further ahead than the code.
        deco_test::load_bits(player_, w);
        const std::int32_t value = decoder(player_);
        // The cursor started at bit 0, so its position is the number of bits consumed.
        consumed_ = player_->cursor.bitPos;
        return value;
    }

    DecoPlayer *player_ = nullptr;
    int consumed_ = 0;
};

// Tails that a decoder must not look into: ones, zeros and a mix.
const char *const kTails[] = {"1111 1111 1111 1111", "0000 0000 0000 0000", "1010 0110 0101 1001"};

TEST_F(SymbolDecoderTest, EveryMcbpcCodeDecodesWithItsLength) {
    // A table entry with a wrong length or a missing prefix may still work before one tail;
    // changing the bits that follow exposes it.
    for (const char *tail : kTails) {
        for (const McbpcCase &c : kIntraMcbpc) {
            EXPECT_EQ(decode(deco::read_mcbpc_i, c.code, tail), c.type + 16 * c.cbpc) << c.code;
            EXPECT_EQ(consumed_, bit_length(c.code)) << c.code;
        }
        for (const McbpcCase &c : kInterMcbpc) {
            EXPECT_EQ(decode(deco::read_mcbpc_p, c.code, tail), c.type + 16 * c.cbpc) << c.code;
            EXPECT_EQ(consumed_, bit_length(c.code)) << c.code;
        }
        for (Decoder d : {deco::read_mcbpc_i, deco::read_mcbpc_p}) {
            // The stuffing code has its own value, clear of the largest real one, 4 + 16 * 3 = 52.
            // The length below is a literal because this string contains spaces.
            EXPECT_EQ(decode(d, "0000 0000 1", tail), 255);
            EXPECT_EQ(consumed_, 9);
        }
    }
}

TEST_F(SymbolDecoderTest, EveryCbpyCodeDecodesToTheInterPattern) {
    for (const char *tail : kTails) {
        for (const CbpyCase &c : kCbpyCodes) {
            EXPECT_EQ(decode(deco::read_cbpy, c.code, tail), c.interPattern) << c.code;
            EXPECT_EQ(consumed_, bit_length(c.code)) << c.code;
        }
    }
}

// Through the checked reads and through the register-held window the
// macroblock layer uses away from the end of the unit.
std::int32_t read_mvd_inside(DecoPlayer *player) {
    deco::InsideBits bits = deco::inside_bits_at(player->cursor.data, player->cursor.bitPos);
    const std::int32_t value = deco::mvd_from(bits);
    // The window keeps its own position, so it must be written back, or decode() would see no bits
    // consumed.
    player->cursor.bitPos = deco::position(bits);
    return value;
}

TEST_F(SymbolDecoderTest, EveryMvdCodeDecodesModulo64) {
    for (const Decoder d : {deco::read_mvd, read_mvd_inside}) {
        for (const char *tail : kTails) {
            for (const MvdCase &c : kMvdCodes) {
                // Adding 64 before the remainder keeps it from going negative: -1 gives 63, -32
                // gives 32 and 5 stays 5.
                EXPECT_EQ(decode(d, c.code, tail), (c.difference + 64) % 64) << c.code;
                EXPECT_EQ(consumed_, bit_length(c.code)) << c.code;
            }
        }
    }
}

TEST_F(SymbolDecoderTest, EveryTcoefCodeDecodesWithoutItsSignBit) {
    for (const char *tail : kTails) {
        for (const TcoefCase &c : kTcoefCodes) {
            // Both signs must give the same value, and the sign bit must stay unread for the
            // caller; the expected length therefore leaves it out.
            for (const char *sign : {"0", "1"}) {
                const std::string code = std::string(c.code) + sign;
                // For last 1, run 2, level 1 this is 4096 + 32 + 1 = 4129.
                EXPECT_EQ(decode(deco::read_tcoef, code, tail), 4096 * c.last + 16 * c.run + c.level)
                    << c.code;
                EXPECT_EQ(consumed_, bit_length(c.code)) << c.code;
            }
        }
        // The escape code returns a marker that no table entry can reach: the largest is 4096 + 16
        // * 40 + 1 = 4737. The fields after it are left unread.
        EXPECT_EQ(decode(deco::read_tcoef, "0000 011", tail), 7167);
        EXPECT_EQ(consumed_, 7);
    }
}

// Outside the MVD decoder an unknown pattern returns -1 and leaves the cursor where it was. The
// MVD decoder gives a difference for every pattern: twelve bits of value 1 are read as 1 + 5 = 6,
// the code 0000000000110, which is 31 in 13 bits.
TEST_F(SymbolDecoderTest, PatternsThatAreNoCode) {
    struct Case {
        Decoder decoder;
        const char *bits;
        std::int32_t value;
        int consumed;
    };
    const Case cases[] = {
        {deco::read_mcbpc_i, "0000 0000 0", -1, 0},
        {deco::read_mcbpc_i, "0000 0001 1", -1, 0},
        {deco::read_mcbpc_i, "0000 0011 1", -1, 0},
        {deco::read_mcbpc_p, "0000 0000 0", -1, 0},
        {deco::read_cbpy, "0000 00", -1, 0},
        {deco::read_cbpy, "0000 01", -1, 0},
        {deco::read_tcoef, "0000 0000 0111", -1, 0},
        {deco::read_tcoef, "0000 0000 0000", -1, 0},
        // MVD: a 0 bit and twelve bits below 5 take the codes of 5 to 9.
        {deco::read_mvd, "0 0000 0000 0000", 32, 13},
        {deco::read_mvd, "0 0000 0000 0001", 31, 13},
        {deco::read_mvd, "0 0000 0000 0010", 33, 13},
        {deco::read_mvd, "0 0000 0000 0011", 30, 12},
        {deco::read_mvd, "0 0000 0000 0100", 30, 12},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decode(c.decoder, c.bits, "1111 1111"), c.value) << c.bits;
        EXPECT_EQ(consumed_, c.consumed) << c.bits;
        // A pattern that is no code must not be reported as the end of the unit; the two
        // conditions stay distinct.
        EXPECT_EQ(player_->endOfData, 0);
    }
}

TEST_F(SymbolDecoderTest, EndOfDataGivesFixedSymbols) {
    struct Case {
        Decoder decoder;
        std::int32_t value;
        int consumed;
    };
    // Each value and length belongs to a real code, so callers receive a valid symbol: 4497 is
    // 4096 + 16 * 25 + 1, last 1, run 25, level 1, whose code has 10 bits. The zero bytes actually
    // lying there would give -1, or 32 for MVD, so the results cannot come from the buffer.
    const Case cases[] = {
        {deco::read_mcbpc_p, 17, 7}, {deco::read_mcbpc_i, 52, 6}, {deco::read_cbpy, 10, 4},
        {deco::read_mvd, 0, 1},      {deco::read_tcoef, 4497, 10},
    };
    for (const Case &c : cases) {
        BitWriter w;
        w.byte(0xFF);
        deco_test::load_bits(player_, w);
        // Set after load_bits, which puts the position back to 0.
        player_->cursor.bitPos = 16;  // past the byte after the unit
        EXPECT_EQ(c.decoder(player_), c.value);
        // The cursor still advances by the length of the substituted code, even though no data is
        // left.
        EXPECT_EQ(player_->cursor.bitPos - 16, c.consumed);
        EXPECT_EQ(player_->endOfData, 1);
    }
}

}  // namespace
