/*
 * Checks where Deco_PutStreamData places units in a channel's input buffer and what decoding them
 * leaves behind. The fixture opens one channel and keeps its record, so the tests can compare the
 * results of the public calls with the offsets, picture stores and ring, and can set those fields
 * to reach a state directly. A put takes the unit in at writeOffset and moves that offset on; if
 * the unit holds a picture and the channel is not busy, the picture is decoded, the stores are
 * exchanged and the result goes into the ring.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "deco/deco.h"
#include "support/bit_writer.h"
#include "support/library.h"
#include "support/picture_units.h"
#include "support/unit_writer.h"

namespace {

using deco_test::PictureHeader;

// A unit whose flat picture reaches the ring.
std::vector<std::uint8_t> picture_unit(std::uint32_t value16 = 0, std::uint8_t value = 90) {
    PictureHeader h;
    // The value comes back in headerValue16, which shows that a header was read even when its
    // picture is not decoded.
    h.value16 = value16;
    return deco_test::flat_picture_unit(176, 144, value, h);
}

class StreamIntake : public deco_test::LibraryTest {
protected:
    void SetUp() override {
        index = Deco_CreatePlayer(176, 144, 25, 4, 1);
        ASSERT_GE(index, 0);
        // A failed creation ends SetUp above, and GoogleTest then skips the test body, so the
        // tests use p without a null check.
        p = Deco_GetParam(index);
    }
    int index = -1;
    DecoPlayer *p = nullptr;
};

TEST_F(StreamIntake, UnitsArePlacedAtMultiplesOfEightWithAGap) {
    struct Step { std::int32_t length, placedAt; };
    // The next placement is (offset + length + 8) & ~7, which leaves a gap of 1 to 8 bytes: 100
    // bytes at 0 give 108, rounded down to 104, and 8 bytes at 104 give 120. An empty unit still
    // moves the offset by 8.
    const Step steps[] = {{100, 0}, {8, 104}, {1000, 120}, {0, 1128}, {5, 1136}};
    for (const Step &s : steps) {
        std::uint8_t *area = nullptr;
        ASSERT_EQ(Deco_GetUnuseBuffer(index, &area), s.placedAt);
        EXPECT_EQ(area, p->inputBuffer + s.placedAt);
        const std::vector<std::uint8_t> unit(std::size_t(s.length), 0xC3);
        ASSERT_EQ(Deco_PutStreamData(index, s.length ? unit.data() : nullptr, s.length), 0);
        EXPECT_EQ(p->cursor.data, p->inputBuffer + s.placedAt);
        EXPECT_EQ(p->cursor.length, s.length);
        if (s.length) {
            EXPECT_EQ(std::memcmp(p->inputBuffer + s.placedAt, unit.data(), unit.size()), 0);
        }
    }
    std::uint8_t *area = nullptr;
    EXPECT_EQ(Deco_GetUnuseBuffer(index, &area), 1144);
    EXPECT_EQ(p->unitStart, 1144);
}

TEST_F(StreamIntake, PlacementWrapsOnlyBeyondTheLimit) {
    struct Case { std::int32_t length, next; };
    // From 0x3FFF8, 8 bytes lead to 0x40008, which is beyond the limit and wraps to 0. With 7
    // bytes the sum 0x40007 rounds down to 0x40000, which is still a valid placement.
    const Case cases[] = {{8, 0}, {0, 0x40000}, {7, 0x40000}};
    for (const Case &c : cases) {
        p->writeOffset = p->unitStart = 0x3FFF8;
        const std::vector<std::uint8_t> unit(8, 0xFF);
        ASSERT_EQ(Deco_PutStreamData(index, unit.data(), c.length), 0);
        std::uint8_t *area = nullptr;
        EXPECT_EQ(Deco_GetUnuseBuffer(index, &area), c.next) << "length " << c.length;
    }
}

// The longest unit at the highest placement, full of bytes that send the
// start-code search to its very end: every read stays inside the buffer.
TEST_F(StreamIntake, LongestUnitAtTheLastPlacementStaysInsideTheBuffer) {
    // The unit then ends at 0x40000 + 262140 = 524284, the furthest a unit can reach.
    p->writeOffset = p->unitStart = 0x40000;
    const std::vector<std::uint8_t> unit(262140, 0xFF);
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), 262140), 0);
    EXPECT_EQ(p->endOfData, 1);
    EXPECT_EQ(p->cursor.data, p->inputBuffer + 0x40000);
    std::uint8_t *area = nullptr;
    // From 0x40000 even an empty unit would lead past the limit, so the placement after it is 0.
    EXPECT_EQ(Deco_GetUnuseBuffer(index, &area), 0);
}

TEST_F(StreamIntake, RefusedUnitsChangeNothing) {
    const std::uint8_t byte = 0x42;
    struct Case { const std::uint8_t *data; std::int32_t length; };
    // 262140 bytes are accepted and one more is refused. A null pointer is refused only together
    // with a length; an empty unit may have one.
    const Case refused[] = {{&byte, -1}, {&byte, INT_MIN}, {&byte, 262141}, {&byte, INT_MAX},
                            {nullptr, 1}};
    p->writeOffset = p->unitStart = 64;
    for (const Case &c : refused) {
        EXPECT_EQ(Deco_PutStreamData(index, c.data, c.length), -1) << c.length;
        EXPECT_EQ(p->writeOffset, 64);
        // The refused byte 0x42 would show here if it had been copied before the check.
        EXPECT_EQ(p->inputBuffer[64], 0);
    }
    for (int bad : {-1, 64, index + 1}) {
        EXPECT_EQ(Deco_PutStreamData(bad, &byte, 1), -1);
        // Starts out non-null so that the check below proves the failing call cleared it.
        std::uint8_t *area = &p->inputBuffer[0];
        EXPECT_EQ(Deco_GetUnuseBuffer(bad, &area), -1);
        EXPECT_EQ(area, nullptr);
    }
    EXPECT_EQ(Deco_GetUnuseBuffer(index, nullptr), -1);
}

TEST_F(StreamIntake, UnitBuiltInPlaceIsLeftAsItIs) {
    std::uint8_t *area = nullptr;
    ASSERT_EQ(Deco_GetUnuseBuffer(index, &area), 0);
    const std::vector<std::uint8_t> unit = picture_unit(0x4321);
    std::memcpy(area, unit.data(), unit.size());
    // The source is the placement itself, so the unit must survive being put where it already
    // lies.
    ASSERT_EQ(Deco_PutStreamData(index, area, std::int32_t(unit.size())), 0);
    EXPECT_EQ(std::memcmp(area, unit.data(), unit.size()), 0);
    EXPECT_EQ(p->headerValue16, 0x4321);
    EXPECT_EQ(p->ringWrite, 1);
}

TEST_F(StreamIntake, DecodedPictureIsExchangedAndCopiedIntoTheRing) {
    std::uint8_t *previous = p->currentStore.y;
    std::uint8_t *next = p->referenceStore.y;
    const int slotBytes = 176 * 144 * 3 / 2;
    // Fills the store that will be decoded into with a varying pattern, so a pixel the decoder
    // left unwritten differs from the flat 90 expected below.
    for (int i = 0; i < slotBytes; ++i) next[i] = std::uint8_t(i * 7);
    const std::vector<std::uint8_t> unit = picture_unit();
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    EXPECT_EQ(p->currentStore.y, next);
    EXPECT_EQ(p->referenceStore.y, previous);
    // The target still names the store just decoded, which the exchange has made the current one.
    EXPECT_EQ(p->targetStore.y, next);
    EXPECT_EQ(p->targetStore.pcm, p->currentStore.pcm);
    EXPECT_EQ(p->ringWrite, 1);
    EXPECT_EQ(std::memcmp(p->ringMemory, next, std::size_t(slotBytes)), 0);
    const std::vector<std::uint8_t> flat(std::size_t(slotBytes), 90);
    EXPECT_EQ(std::memcmp(p->ringMemory, flat.data(), flat.size()), 0);
    EXPECT_EQ(p->endOfData, 0);
}

TEST_F(StreamIntake, WhileBusyUnitsAreConsumedButNotDecoded) {
    // Set by hand; the put must still read the header and advance the offset, but leave the stores
    // and the ring alone.
    p->busy = 1;
    std::uint8_t *store = p->currentStore.y;
    const std::vector<std::uint8_t> unit = picture_unit(0x0BEE);
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    EXPECT_EQ(p->headerValue16, 0x0BEE);
    EXPECT_EQ(p->writeOffset, std::int32_t((unit.size() + 8) & ~std::size_t(7)));
    EXPECT_EQ(p->currentStore.y, store);
    EXPECT_EQ(p->ringWrite, 0);
    p->busy = 0;
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    EXPECT_NE(p->currentStore.y, store);
    EXPECT_EQ(p->ringWrite, 1);
}

TEST_F(StreamIntake, UnitWithoutPictureStartIsNotDecoded) {
    p->headerValue16 = 1234;
    std::uint8_t *store = p->currentStore.y;
    const std::vector<std::uint8_t> unit(40, 0xFF);
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    EXPECT_EQ(p->headerValue16, 1234);
    EXPECT_EQ(p->currentStore.y, store);
    EXPECT_EQ(p->ringWrite, 0);
    // 40 bytes at offset 0 give 48: a unit without a picture takes up its place like any other.
    EXPECT_EQ(p->unitStart, 48);
}

TEST_F(StreamIntake, SingleSlotRingNeverReceivesAPicture) {
    ASSERT_EQ(Deco_SetBufNum(index, 1), 0);
    std::memset(p->referenceStore.y, 0x77, 176 * 144 * 3 / 2);
    const std::vector<std::uint8_t> unit = picture_unit();
    // The stores change places with each picture, so an odd number of units ends on the one filled
    // with 0x77 above; reading 90 there shows it was decoded into.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    }
    EXPECT_EQ(p->ringWrite, 0);
    EXPECT_EQ(p->ringMemory[0], 0);
    EXPECT_EQ(p->currentStore.y[0], 90);  // decoded all the same
}

// Random units, half of them sparse in 1 bits so that start codes and
// headers cut short occur, at placements up to the limit: the offsets keep
// their rules and, in the sanitizer build, nothing is read outside the buffer.
TEST_F(StreamIntake, RandomUnitsKeepThePlacementRules) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> unit(262140);
    for (int round = 0; round < 300; ++round) {
        const bool sparse = round & 1;
        // Every fiftieth round, starting with the first, uses the longest unit allowed.
        const std::int32_t length = round % 50 == 0 ? 262140 : std::int32_t(random() % 3000);
        for (std::int32_t i = 0; i < length; ++i) {
            const std::uint32_t r = random();
            // In sparse rounds a byte is non-zero in at most about one case in 64, which gives
            // long runs of zero bits.
            unit[std::size_t(i)] = std::uint8_t(sparse ? ((r & 0x3F) == 0 ? r >> 8 : 0) : r);
        }
        // Moves the placement to one of the last four, 0x3FFE8 to 0x40000, so that wrapping is met
        // often; short units alone would seldom get there.
        if (round % 7 == 0) p->writeOffset = p->unitStart = 0x40000 - 8 * std::int32_t(random() % 4);
        const std::int32_t placedAt = p->writeOffset;
        ASSERT_EQ(Deco_PutStreamData(index, unit.data(), length), 0);
        EXPECT_EQ(p->cursor.data, p->inputBuffer + placedAt);
        EXPECT_EQ(p->writeOffset % 8, 0);
        EXPECT_LE(p->writeOffset, 0x40000);
        EXPECT_EQ(p->unitStart, p->writeOffset);
        EXPECT_GE(p->ringWrite, 0);
        // No picture is taken out during the rounds, so the write index must stay within the slots
        // even when the ring is not emptied.
        EXPECT_LT(p->ringWrite, p->bufNum);
    }
}

}  // namespace
