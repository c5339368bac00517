/*
 * Checks peeking, single-bit reads and the two start code searches on small hand-made units,
 * without opening a channel. The tests wrap their bytes in a Reader, call a deco function on its
 * record, and compare the result and the state left in bitPos and endOfData. Bit positions count
 * from the top bit of the first byte. A test that wants to see the end flag raised a second time
 * in one Reader has to clear it first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bitstream/bit_reader.h"
#include "video/picture_header.h"
#include "support/bit_writer.h"
#include "support/unit_writer.h"

namespace {

using deco_test::BitWriter;
using deco_test::PictureHeader;

// A record whose cursor reads `unit` from a buffer that ends exactly 4 bytes
// after the unit, filled with `after`: the most the reader may look beyond a
// unit, so the sanitizer build catches any read further out.
struct Reader {
    // make_unique value-initialises the record, so endOfData and the fields a test leaves alone
    // start at zero.
    std::unique_ptr<DecoPlayer> player = std::make_unique<DecoPlayer>();
    std::vector<std::uint8_t> buffer;

    explicit Reader(const std::vector<std::uint8_t> &unit, std::uint8_t after = 0) {
        buffer = unit;
        buffer.resize(unit.size() + 4, after);
        player->cursor.data = buffer.data();
        // The length leaves out the 4 filler bytes: a 10-byte unit has 14 bytes of storage but a
        // length of 10.
        player->cursor.length = std::int32_t(unit.size());
        player->cursor.bitPos = 0;
    }
    DecoPlayer *operator->() { return player.get(); }
    DecoPlayer *get() { return player.get(); }
};

TEST(BitReader, ShowBitsMatchesBitByBitReadingAtEveryPositionAndWidth) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> unit(9);
    for (auto &b : unit) b = std::uint8_t(random());
    Reader reader(unit, 0x5A);
    const auto bit_at = [&](int p) { return (reader.buffer[p / 8] >> (7 - p % 8)) & 1; };
    // Start positions run through the first byte after the 9-byte unit, up to bit 79. The widest
    // read there, 25 bits, ends at bit 103, the last bit of the 13-byte buffer; higher limits
    // would take bit_at itself out of bounds.
    for (int pos = 0; pos < 8 * 10; ++pos) {
        for (int n = 1; n <= 25; ++n) {
            std::uint32_t expected = 0;
            for (int i = 0; i < n; ++i) expected = expected << 1 | std::uint32_t(bit_at(pos + i));
            reader->cursor.bitPos = pos;
            ASSERT_EQ(deco::show_bits(reader.get(), n), expected) << "pos " << pos << " n " << n;
        }
    }
    EXPECT_EQ(reader->endOfData, 0);
}

TEST(BitReader, LookAheadReadsTheByteAfterTheUnitThenGivesTheEndValue) {
    Reader reader(std::vector<std::uint8_t>(10, 0x11), 0xA5);
    reader->cursor.bitPos = 80;
    EXPECT_EQ(deco::show_bits(reader.get(), 8), 0xA5u);
    EXPECT_EQ(reader->endOfData, 0);
    reader->cursor.bitPos = 88;
    // Bit 88 is a full byte past the 80-bit unit, so the filler is no longer returned: the result
    // is 31 instead of 0xA5.
    EXPECT_EQ(deco::show_bits(reader.get(), 8), 31u);
    EXPECT_EQ(reader->endOfData, 1);
    // One bit past the end is 31 too, not 1.
    EXPECT_EQ(deco::get_bit(reader.get()), 31u);
    EXPECT_EQ(reader->cursor.bitPos, 89);
    // A position that has wrapped negative never reads before the unit.
    reader->endOfData = 0;
    reader->cursor.bitPos = -8;
    EXPECT_EQ(deco::show_bits(reader.get(), 8), 31u);
    EXPECT_EQ(reader->endOfData, 1);
}

TEST(BitReader, StartCodeFoundAtAnyBitOffset) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int bitPos;
    };
    // A prefix is 16 zeros and a 1. In the second case the zeros fill bits 3 to 18 and the 1 is
    // bit 19. In the third, 23 zeros precede the 1 at bit 39, and the search must stop at 39 - 16
    // = 23, not at the first zero, bit 16.
    const Case cases[] = {
        {{0x00, 0x00, 0x80, 0x00}, 0},
        {{0xE0, 0x00, 0x10, 0x00}, 3},
        {{0xFF, 0xFF, 0x00, 0x00, 0x01}, 23},
    };
    for (const Case &c : cases) {
        Reader reader(c.bytes);
        EXPECT_EQ(deco::find_start_code(reader.get()), 1);
        EXPECT_EQ(reader->cursor.bitPos, c.bitPos);
        EXPECT_EQ(reader->endOfData, 0);
    }
}

TEST(BitReader, TwelveZerosThenOnesStopTheSearchBeforeTheEnd) {
    // Bits 0 to 11 are zero and bits 12 to 16 are ones, so no prefix starts at bit 0. The zeros
    // from bit 17 on have no 1 after them.
    Reader reader({0x00, 0x0F, 0x80, 0x00, 0x00, 0x00});
    EXPECT_EQ(deco::find_start_code(reader.get()), 0);
    EXPECT_EQ(reader->cursor.bitPos, 0);
    EXPECT_EQ(reader->endOfData, 0);
}

TEST(BitReader, SearchWithoutPrefixRunsIntoTheEndAndGivesUpAfterFiftyOnePasses) {
    Reader reader(std::vector<std::uint8_t>(10, 0xFF), 0xFF);
    EXPECT_EQ(deco::find_start_code(reader.get()), 0);
    EXPECT_EQ(reader->cursor.bitPos, 88);
    EXPECT_EQ(reader->endOfData, 1);

    Reader again(std::vector<std::uint8_t>(10, 0xFF), 0xFF);
    again->quantiser = 99;
    EXPECT_EQ(deco::find_picture_start(again.get()), 0);
    // The 51 passes move on 22 bits each, a 17-bit prefix and a 5-bit number, even though no
    // prefix was found: 88 + 1122 = 1210.
    EXPECT_EQ(again->cursor.bitPos, 88 + 51 * 22);
    EXPECT_EQ(again->quantiser, 99);  // no header parsed
}

TEST(BitReader, PictureStartAfterLeadingBitsAndEndOfSequenceCodes) {
    struct Case {
        const char *name;
        int leadingOnes;       // bits before the first code
        int endOfSequences;    // codes with number 31 before the picture start
        std::uint32_t number;  // the picture start's number
    };
    const Case cases[] = {
        {"plain", 0, 0, 0},
        {"shifted by 3", 3, 0, 0},
        {"after end of sequence", 0, 1, 0},
        {"after 50 ends of sequence", 0, 50, 0},
        {"group number taken as picture", 0, 0, 5},
    };
    for (const Case &c : cases) {
        BitWriter w;
        for (int i = 0; i < c.leadingOnes; ++i) w.bit(true);
        for (int i = 0; i < c.endOfSequences; ++i) w.code("0000 0000 0000 0000 1").code("11111");
        const int startBit = int(w.bitCount());
        w.code("0000 0000 0000 0000 1").bits(c.number, 5);
        PictureHeader header;
        header.quantiser = 9;
        BitWriter body;
        // The header goes into a writer of its own because its first 22 bits, prefix and number,
        // are replaced by the ones written above with the case's number.
        deco_test::write_picture_start(body, header);
        // The header without its start code, then a few zero bytes.
        for (std::size_t bit = 22; bit < body.bitCount(); ++bit) {
            w.bit((body.bytes()[bit / 8] >> (7 - bit % 8)) & 1);
        }
        w.align().bits(0, 32);
        Reader reader(w.bytes());
        // The result is the number plus one, which keeps 0 free for "not found": number 5 gives 6.
        EXPECT_EQ(deco::find_picture_start(reader.get()), int(c.number) + 1) << c.name;
        // The 81 bits are the 22 of the start code and 59 of header. After 50 ends of sequence the
        // start is at bit 1100, so the position ends at 1181.
        EXPECT_EQ(reader->cursor.bitPos, startBit + 81) << c.name;
        EXPECT_EQ(reader->quantiser, 9) << c.name;
    }
}

TEST(BitReader, FiftyOneEndsOfSequenceAreNoPictureStart) {
    BitWriter w;
    for (int i = 0; i < 51; ++i) w.code("0000 0000 0000 0000 1").code("11111");
    // A start code with number 0 follows directly, so the result 0 comes from the limit of 51
    // passes and not from a lack of data.
    w.code("0000 0000 0000 0000 1").bits(0, 5).bits(0, 32).bits(0, 32);
    Reader reader(w.bytes());
    EXPECT_EQ(deco::find_picture_start(reader.get()), 0);
    EXPECT_EQ(reader->cursor.bitPos, 51 * 22);
}

}  // namespace
