#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "deco/deco.h"
#include "bitstream/bit_reader.h"
#include "video/picture_header.h"
#include "support/bit_writer.h"
#include "support/library.h"
#include "support/unit_writer.h"

namespace {

using deco_test::BitWriter;
using deco_test::PictureHeader;

// Parses a unit through find_picture_start from a buffer that ends 4 bytes
// after the unit.
std::unique_ptr<DecoPlayer> parse(std::vector<std::uint8_t> unit, std::vector<std::uint8_t> &buffer) {
    auto player = std::make_unique<DecoPlayer>();
    buffer = unit;
    buffer.resize(unit.size() + 4);
    player->cursor.data = buffer.data();
    player->cursor.length = std::int32_t(unit.size());
    EXPECT_EQ(deco::find_picture_start(player.get()), 1);
    return player;
}

TEST(PictureHeader, FieldsLandInTheirRecordFieldsWhateverTheSpareBits) {
    for (std::uint32_t spares : {0u, 1u}) {
        PictureHeader h;
        h.value22 = 0xD2345;  // A = 0x12345, D = 3
        h.value16 = 0x1234;   // B = 0x34, C = 0x12
        h.weightMode = 5;
        h.inter = 1;
        h.options = 0b1010;
        h.quantiser = 17;
        h.spares = spares;
        BitWriter w;
        deco_test::write_picture_start(w, h).bits(0, 32);
        std::vector<std::uint8_t> buffer;
        auto p = parse(w.bytes(), buffer);
        EXPECT_EQ(p->headerValue22, 860997) << "spares " << spares;
        EXPECT_EQ(p->headerValue16, 4660);
        EXPECT_EQ(p->weightMode, 5);
        EXPECT_EQ(p->pictureType, 1);
        EXPECT_EQ(p->optionFlags[0], 1);
        EXPECT_EQ(p->optionFlags[1], 0);
        EXPECT_EQ(p->optionFlags[2], 1);
        EXPECT_EQ(p->optionFlags[3], 0);
        EXPECT_EQ(p->quantiser, 17);
        EXPECT_EQ(p->cursor.bitPos, 81);
        EXPECT_EQ(p->endOfData, 0);
    }
}

TEST(PictureHeader, IntraWithOptionFourAndMaximumValues) {
    PictureHeader h;
    h.value22 = 0x3FFFFF;
    h.value16 = 0xFFFF;
    h.weightMode = 7;
    h.options = 0b0001;
    h.quantiser = 31;
    BitWriter w;
    deco_test::write_picture_start(w, h).bits(0, 32);
    std::vector<std::uint8_t> buffer;
    auto p = parse(w.bytes(), buffer);
    EXPECT_EQ(p->headerValue22, 0x3FFFFF);
    EXPECT_EQ(p->headerValue16, 0xFFFF);
    EXPECT_EQ(p->weightMode, 7);
    EXPECT_EQ(p->pictureType, 0);
    EXPECT_EQ(p->optionFlags[0], 0);
    EXPECT_EQ(p->optionFlags[3], 1);
    EXPECT_EQ(p->quantiser, 31);
}

class PictureHeaderUnit : public deco_test::LibraryTest {};

// A unit of 4 bytes holds the start code and 10 header bits; A takes 8 more
// bits from the byte after the unit and everything later reads the end value.
TEST_F(PictureHeaderUnit, FourByteUnitGivesEndValuesAndNoPicture) {
    const int index = Deco_CreatePlayer(176, 144, 25, 4, 0);
    ASSERT_GE(index, 0);
    DecoPlayer *p = Deco_GetParam(index);
    PictureHeader h;
    h.value22 = 0x2ABCD;
    BitWriter w;
    deco_test::write_picture_start(w, h);
    p->inputBuffer[4] = 0x96;  // older data behind the unit
    std::uint8_t *reference = p->referenceStore.y;
    ASSERT_EQ(Deco_PutStreamData(index, w.bytes().data(), 4), 0);
    // Bits 22..39: the low 2 bits of byte 2, byte 3, then byte 4 (0x96).
    const std::uint8_t *b = w.bytes().data();
    const std::int32_t a = ((b[2] & 3) << 16) | (b[3] << 8) | 0x96;
    EXPECT_EQ(p->headerValue22, a + 31 * (1 << 18));
    EXPECT_EQ(p->headerValue16, 7967);
    EXPECT_EQ(p->pictureType, 31);
    EXPECT_EQ(p->weightMode, 31);
    EXPECT_EQ(p->optionFlags[3], 31);
    EXPECT_EQ(p->quantiser, 31);
    EXPECT_EQ(p->endOfData, 1);
    // Dropped after the exchange: the cut picture's store is the next reference.
    EXPECT_EQ(p->ringWrite, 0);
    EXPECT_EQ(p->currentStore.y, reference);
}

}  // namespace
