/*
 * Opens, resizes and closes decoder channels through the C interface and checks the records behind
 * them. Deco_CreatePlayer yields an index, Deco_GetParam turns it into the channel's record, and
 * the tests read or overwrite that record's fields directly to see what a later call resets. The
 * library's table of 64 records and the heap's failure countdown are shared by the whole process,
 * so a test that arms the countdown switches it off with -1 before it ends. The LifecycleFresh
 * tests stop and start the library themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "deco/deco.h"
#include "platform/heap.h"
#include "support/library.h"

namespace {

using deco_test::LibraryTest;

// Each test needs a started library with no channel open: several expect the first create to
// return exactly 0.
class Lifecycle : public LibraryTest {};

// Indices are handed out in order from 0. After the table is full, index 5 is the one free place,
// so the next create must find it in the middle of the table.
TEST_F(Lifecycle, SixtyFourChannelsThenNoMoreAndReuseOfADeletedIndex) {
    for (int i = 0; i < 64; ++i) ASSERT_EQ(Deco_CreatePlayer(176, 144, 25, 2, 1), i);
    EXPECT_EQ(Deco_CreatePlayer(176, 144, 25, 2, 1), -1);
    Deco_DeletePlayer(5);
    EXPECT_EQ(Deco_CreatePlayer(176, 144, 25, 2, 1), 5);
}

TEST_F(Lifecycle, GeometryAndFrameStoreOffsets) {
    const int index = Deco_CreatePlayer(352, 288, 25, 50, 10);
    ASSERT_GE(index, 0);
    const DecoPlayer *p = Deco_GetParam(index);
    EXPECT_EQ(p->mbCols, 22);
    EXPECT_EQ(p->mbRows, 18);
    EXPECT_EQ(p->chromaWidth, 176);
    EXPECT_EQ(p->chromaHeight, 144);
    EXPECT_EQ(p->blocksPerMb, 6);
    // Planes lie back to back: luma takes 352 * 288 = 101376 bytes, each chroma plane 176 * 144 =
    // 25344, so v starts at 126720 and pcm follows the whole picture at 152064.
    for (const FrameStore *s : {&p->currentStore, &p->referenceStore}) {
        EXPECT_EQ(s->u - s->y, 101376);
        EXPECT_EQ(s->v - s->y, 126720);
        EXPECT_EQ(s->pcm - s->y, 152064);
    }
    EXPECT_NE(p->currentStore.y, p->referenceStore.y);
    // This pointer refers into the record itself, so it holds only for a record that stays at its
    // address.
    EXPECT_EQ(p->cursorRef, &p->cursor);
    EXPECT_EQ(p->maskTable, p->maskBlock + 384);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(p->maskTable[i], 0xFF);
        EXPECT_EQ(p->maskTable[128 + i], 0x00);
    }
    EXPECT_EQ(p->bufNum, 50);
    EXPECT_EQ(p->delayNum, 10);
    EXPECT_EQ(p->refilling, 1);
    EXPECT_EQ(p->dateChanged, 1);
    EXPECT_EQ(p->titleChanged, 1);
}

// The column count rounds down: 100 / 16 gives 6, and the last 4 pixels make no column of their
// own.
TEST_F(Lifecycle, WidthNotAMultipleOfSixteenKeepsTheFullColumns) {
    const int index = Deco_CreatePlayer(100, 64, 25, 0, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Deco_GetParam(index)->mbCols, 6);
}

TEST_F(Lifecycle, ZeroSlotsGiveAChannelWithoutRing) {
    const int index = Deco_CreatePlayer(176, 144, 25, 0, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Deco_GetParam(index)->bufNum, 0);
}

TEST_F(Lifecycle, ChangeVideoParamRecomputesTheStorePointers) {
    const int index = Deco_CreatePlayer(352, 288, 25, 4, 1);
    ASSERT_GE(index, 0);
    DecoPlayer *p = Deco_GetParam(index);
    uint8_t *base1 = p->currentStore.y, *base2 = p->referenceStore.y;
    // Stands for a unit only partly written to the input buffer; the size change must drop it, so
    // the next free area begins at the buffer's start again.
    p->writeOffset = 1128;
    ASSERT_EQ(Deco_ChangeVideoParam(index, 176, 144), 0);
    // The smaller picture reuses the same memory. Only the plane offsets move, to 176 * 144 =
    // 25344 and then 6336 further for v and again for pcm.
    EXPECT_EQ(p->currentStore.y, base1);
    EXPECT_EQ(p->referenceStore.y, base2);
    for (const FrameStore *s : {&p->currentStore, &p->referenceStore}) {
        EXPECT_EQ(s->u - s->y, 25344);
        EXPECT_EQ(s->v - s->y, 31680);
        EXPECT_EQ(s->pcm - s->y, 38016);
    }
    EXPECT_EQ(p->writeOffset, 0);
    EXPECT_EQ(p->cursor.data, p->inputBuffer);
    uint8_t *area = nullptr;
    EXPECT_EQ(Deco_GetUnuseBuffer(index, &area), 0);
    EXPECT_EQ(area, p->inputBuffer);
    EXPECT_EQ(p->mbCols, 11);
    EXPECT_EQ(p->mbRows, 9);
}

TEST_F(Lifecycle, ChangeToALargerPictureReplacesTheRing) {
    const int index = Deco_CreatePlayer(176, 144, 25, 3, 1);
    ASSERT_GE(index, 0);
    DecoPlayer *p = Deco_GetParam(index);
    // A write position other than 0 shows that the new ring restarts at its first slot, while the
    // slot count is kept.
    p->ringWrite = 2;
    ASSERT_EQ(Deco_ChangeVideoParam(index, 352, 288), 0);
    EXPECT_EQ(p->width, 352);
    EXPECT_EQ(p->ringWrite, 0);
    EXPECT_EQ(p->bufNum, 3);
    // The whole new ring is usable: write its last byte.
    p->ringMemory[3 * 152064 - 1] = 7;
}

// A new channel on a reused index starts from a fresh record at the same
// address: the host must not draw the previous camera's overlay.
TEST_F(Lifecycle, AReusedRecordStartsAfresh) {
    int index = Deco_CreatePlayer(176, 144, 25, 2, 1);
    ASSERT_GE(index, 0);
    DecoPlayer *p = Deco_GetParam(index);
    std::strcpy(p->title, "CAMERA 7");
    std::strcpy(p->text, "DOOR");
    p->osdYear = 2007;
    p->dateShown = 0x80;
    p->titleX = 300;
    p->headerValue22 = 99;
    p->mbTypes[3][4] = 2;
    p->dateChanged = 0;
    p->titleChanged = 0;
    Deco_DeletePlayer(index);
    // Deleting a channel frees its index but not its record, so p may still be read here and the
    // next create fills the same memory.
    EXPECT_EQ(p->slot, -1);
    ASSERT_EQ(Deco_CreatePlayer(176, 144, 25, 2, 1), index);
    EXPECT_EQ(Deco_GetParam(index), p);
    EXPECT_STREQ(p->title, "");
    EXPECT_STREQ(p->text, "");
    EXPECT_EQ(p->osdYear, 0);
    EXPECT_EQ(p->dateShown, 0);
    EXPECT_EQ(p->titleX, 0);
    EXPECT_EQ(p->headerValue22, 0);
    EXPECT_EQ(p->mbTypes[3][4], 0);
    // Both flags were cleared above, so the 1 can only come from the new create.
    EXPECT_EQ(p->dateChanged, 1);
    EXPECT_EQ(p->titleChanged, 1);
}

// A free index still has a record, marked by slot -1; null means that the index lies outside the
// table.
TEST_F(Lifecycle, GetParamOfAFreeIndexAndOutsideTheTable) {
    const DecoPlayer *p = Deco_GetParam(17);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->slot, -1);
    EXPECT_EQ(Deco_GetParam(64), nullptr);
    EXPECT_EQ(Deco_GetParam(-1), nullptr);
}

TEST_F(Lifecycle, BadArgumentsChangeNothing) {
    struct Case { int w, h, rate, slots, delay; };
    // Sizes are refused by more than their sides alone: 1408x1152 is even both ways yet refused,
    // while 720x576 passes. The huge slot count would need 622080 bytes times 0x7FFFFFFF, far
    // beyond 32 bits.
    const Case refused[] = {
        {15, 144, 25, 2, 1},   {176, 15, 25, 2, 1},  {1409, 16, 25, 2, 1}, {16, 1153, 25, 2, 1},
        {720, 577, 25, 2, 1},  {1408, 1152, 25, 2, 1}, {176, 144, 25, -1, 1}, {0, 0, 25, 0, 0},
        {720, 576, 25, 0x7FFFFFFF, 1},
        // Odd sizes would place a chroma plane inside the luma plane.
        {17, 16, 25, 2, 1},    {16, 17, 25, 2, 1},   {175, 144, 25, 2, 1}, {176, 143, 25, 2, 1},
        {176, 144, 25, 2, -1},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(Deco_CreatePlayer(c.w, c.h, c.rate, c.slots, c.delay), -1)
            << c.w << "x" << c.h << " slots " << c.slots;
    }
    // A refused create must not use up an index, which is why the accepted one below gets 0.
    EXPECT_EQ(Deco_GetParam(0)->slot, -1);
    // A frame rate of 0 is accepted.
    const int index = Deco_CreatePlayer(720, 576, 0, 0, 0);
    ASSERT_EQ(index, 0);
    for (const auto &size : {std::pair{1408, 1152}, std::pair{17, 16}, std::pair{176, 143}}) {
        EXPECT_EQ(Deco_ChangeVideoParam(index, size.first, size.second), -1) << size.first << "x" << size.second;
    }
    // The refused changes left the old geometry in place.
    EXPECT_EQ(Deco_GetParam(index)->width, 720);
    EXPECT_EQ(Deco_GetParam(index)->height, 576);
    // Index 1 is inside the table but not open, 64 is outside it; both are refused.
    EXPECT_EQ(Deco_ChangeVideoParam(1, 176, 144), -1);
    EXPECT_EQ(Deco_ChangeVideoParam(64, 176, 144), -1);
    Deco_DeletePlayer(index);
    Deco_DeletePlayer(index);  // a second delete is harmless
    Deco_DeletePlayer(-3);
    EXPECT_EQ(Deco_CreatePlayer(176, 144, 25, 2, 1), 0);
}

TEST_F(Lifecycle, EveryFailingAllocationOfCreatePlayerLeavesTheIndexFree) {
    deco::heap_fail_after(-1);
    ASSERT_EQ(Deco_CreatePlayer(176, 144, 25, 4, 1), 0);
    Deco_DeletePlayer(0);
    deco::heap_fail_after(-1);
    // The argument is how many allocations succeed before one fails, so 0 hits the first. The loop
    // covers six; an allocation added to create later is tested only if this bound grows.
    for (long failing = 0; failing < 6; ++failing) {
        deco::heap_fail_after(failing);
        EXPECT_EQ(Deco_CreatePlayer(176, 144, 25, 4, 1), -1) << "allocation " << failing;
        EXPECT_EQ(Deco_GetParam(0)->slot, -1);
    }
    deco::heap_fail_after(-1);
    EXPECT_EQ(Deco_CreatePlayer(176, 144, 25, 4, 1), 0);
}

// Every allocation of a start may fail: the 64 records, the pacing
// thread's event, its timer and the thread itself. Each failure gives -1 and
// leaves no block behind, and the next start succeeds.
TEST(LifecycleFresh, EveryFailingAllocationOfInitLeavesNothing) {
    // The library may still be running from an earlier test; the block count is a usable baseline
    // only once it is stopped.
    Deco_Clear();
    const long before = deco::heap_blocks_in_use();
    deco::heap_fail_after(-1);
    ASSERT_EQ(Deco_Init(), 0);
    // The call returns the number of allocations made since the countdown was last set, here those
    // of one complete start, and that number bounds the loop below.
    const long allocations = deco::heap_fail_after(-1);
    EXPECT_GE(allocations, 64 + 3);
    Deco_Clear();
    EXPECT_EQ(deco::heap_blocks_in_use(), before);
    for (long failing = 0; failing < allocations; ++failing) {
        deco::heap_fail_after(failing);
        EXPECT_EQ(Deco_Init(), -1) << "allocation " << failing;
        deco::heap_fail_after(-1);
        EXPECT_EQ(deco::heap_blocks_in_use(), before) << "allocation " << failing;
        // A null record even for index 0 shows that the failed start left the library stopped.
        EXPECT_EQ(Deco_GetParam(0), nullptr);
    }
    ASSERT_EQ(Deco_Init(), 0);
}

// Runs without the shared start: checks a fresh start and the calls made
// before it.
TEST(LifecycleFresh, BeforeInitAndFreshRecords) {
    Deco_Clear();
    EXPECT_EQ(Deco_CreatePlayer(176, 144, 25, 2, 1), -1);
    EXPECT_EQ(Deco_GetParam(0), nullptr);
    // Before a start, delete does nothing and a repeated Clear still reports 0.
    Deco_DeletePlayer(0);
    EXPECT_EQ(Deco_Clear(), 0);
    ASSERT_EQ(Deco_Init(), 0);
    EXPECT_EQ(Deco_Init(), 0);  // already started: nothing happens
    // The last record is examined, so the start must have prepared the table to its end.
    const auto *bytes = reinterpret_cast<const uint8_t *>(Deco_GetParam(63));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<const DecoPlayer *>(bytes)->slot, -1);
    size_t nonzero = 0;
    // The scan skips the first four bytes, which hold slot and its -1. All the rest, padding
    // included, must be zero.
    for (size_t i = sizeof(int32_t); i < sizeof(DecoPlayer); ++i) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    // Clear deletes what is still open.
    EXPECT_GE(Deco_CreatePlayer(176, 144, 25, 2, 1), 0);
    Deco_Clear();
    EXPECT_EQ(Deco_GetParam(0), nullptr);
}

}  // namespace
