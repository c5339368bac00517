/*
 * Exercises the ring of decoded pictures between Deco_PutStreamData, which fills the slot at
 * ringWrite, and Deco_GetPicture, which hands out the slot at ringRead. The tests either decode
 * flat pictures, whose pixel value tells which one sits in a slot, or set the positions directly
 * to reach a state without decoding. They cover the start delay, a dry, full or overrun ring,
 * changes of delay and slot count, and refused calls. A channel must be opened before any other
 * helper is used, since they work on its record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/library.h"
#include "deco/deco.h"
#include "platform/heap.h"
#include "support/library.h"
#include "support/picture_units.h"

namespace {

constexpr int kWidth = 176, kHeight = 144;
// One picture takes 38016 bytes: 25344 of luma and half as many again of chroma.
constexpr int kSlotBytes = kWidth * kHeight * 3 / 2;

class PictureRing : public deco_test::LibraryTest {
protected:
    void open(int slots, int delay) {
        index = Deco_CreatePlayer(kWidth, kHeight, 25, slots, delay);
        ASSERT_GE(index, 0);
        p = Deco_GetParam(index);
    }
    // Decodes one picture whose every pixel is `mark`.
    void decode(std::uint8_t mark) {
        const std::vector<std::uint8_t> unit = deco_test::flat_picture_unit(kWidth, kHeight, mark);
        ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    }
    std::uint8_t *slot(int k) const { return p->ringMemory + std::size_t(k) * kSlotBytes; }
    // Expects status 0 even when no picture is due, because an empty or refilling ring is reported
    // by a null pointer and not by an error.
    std::uint8_t *get_picture() {
        std::uint8_t *picture = slot(0) + 1;  // anything but the answer
        EXPECT_EQ(Deco_GetPicture(index, &picture), 0);
        return picture;
    }
    // The number waiting follows from the positions as (write - read + slots) % slots, so equal
    // positions mean an empty ring. The slots themselves are not filled here, so tests that use
    // this compare addresses unless they decode afterwards.
    void set_positions(int read, int write, int refilling) {
        p->ringRead = read;
        p->ringWrite = write;
        p->refilling = refilling;
    }
    int index = -1;
    DecoPlayer *p = nullptr;
};

TEST_F(PictureRing, HandOutStartsOnceTheDelayIsReached) {
    open(50, 10);
    for (int i = 0; i < 9; ++i) {
        decode(std::uint8_t(i));
        EXPECT_EQ(get_picture(), nullptr) << i + 1 << " waiting";
        // The backlog is one less than the number waiting, also while pictures are held back:
        // after the first decode one waits and the backlog is 0.
        EXPECT_EQ(p->ringBacklog, i);
    }
    decode(9);
    std::uint8_t *picture = get_picture();
    EXPECT_EQ(picture, slot(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture[0], 0);
    EXPECT_EQ(p->refilling, 0);
    EXPECT_EQ(p->ringRead, 1);
    EXPECT_EQ(p->ringBacklog, 9);
}

TEST_F(PictureRing, DryRingGivesNullAndThenTheNextPictureAtOnce) {
    open(50, 10);
    set_positions(20, 20, 0);
    EXPECT_EQ(get_picture(), nullptr);
    EXPECT_EQ(p->ringBacklog, 0);
    // Running dry does not start a new refill, which is why a single decoded picture is enough for
    // the next call despite the delay of 10.
    EXPECT_EQ(p->refilling, 0);
    decode(42);
    std::uint8_t *picture = get_picture();
    ASSERT_EQ(picture, slot(20));
    EXPECT_EQ(picture[0], 42);
    EXPECT_EQ(p->ringRead, 21);
}

TEST_F(PictureRing, FullRingHandsOutItsOldestAndSkipsHalf) {
    struct Case { int slots, read, write, handedOut, readAfter, backlog; };
    // A ring is full at slots - 1 waiting. With 50 slots, read 10 and write 9, 49 wait: slot 10 is
    // handed out, then read moves on by 1 and by half the slots, to 36. From 49 the same step
    // gives 75, which wraps to 25. The backlog of 48 is counted before the skip.
    const Case cases[] = {
        {50, 10, 9, 10, 36, 48},
        {7, 2, 1, 2, 6, 5},
        {50, 49, 48, 49, 25, 48},
        {50, 10, 20, 10, 11, 9},  // not full: no skip
    };
    open(2, 1);
    for (const Case &c : cases) {
        ASSERT_EQ(Deco_SetBufNum(index, c.slots), 0);
        // Set after Deco_SetBufNum, which resets both positions when the count changes.
        set_positions(c.read, c.write, 0);
        EXPECT_EQ(get_picture(), slot(c.handedOut)) << c.slots << " " << c.read << " " << c.write;
        EXPECT_EQ(p->ringRead, c.readAfter);
        EXPECT_EQ(p->ringBacklog, c.backlog);
    }
}

TEST_F(PictureRing, LoweringTheDelayDropsTheOldestWaitingPictures) {
    open(50, 10);
    set_positions(10, 30, 0);
    EXPECT_EQ(Deco_SetDelayNum(index, 5), 0);
    // Of the 20 waiting, the newest 5 are kept, so read becomes 30 - 5 = 25.
    EXPECT_EQ(p->ringRead, 25);
    EXPECT_EQ(p->delayNum, 5);
    EXPECT_EQ(p->refilling, 0);
    // Wrapped positions: 3 waiting from slot 48, keep 1.
    set_positions(48, 1, 0);
    EXPECT_EQ(Deco_SetDelayNum(index, 1), 0);
    EXPECT_EQ(p->ringRead, 0);
}

TEST_F(PictureRing, RaisingTheDelayRefillsAndStopsThePlayingAudio) {
    open(50, 2);
    for (int playing : {0, 1}) {
        set_positions(10, 14, 0);
        // Put back for the second round, because asking for the delay already in force would
        // change nothing.
        p->delayNum = 2;
        p->audioPlaying = playing;
        deco::g_library.audio.audioRun = 1;
        EXPECT_EQ(Deco_SetDelayNum(index, 8), 0);
        EXPECT_EQ(p->refilling, 1);
        EXPECT_EQ(p->ringRead, 10);
        EXPECT_EQ(p->delayNum, 8);
        // audioRun belongs to the whole library, so it is cleared only when this channel is the
        // one playing.
        EXPECT_EQ(deco::g_library.audio.audioRun.load(), playing ? 0 : 1) << "playing " << playing;
    }
    // Global state, so it is not left for the next test to find.
    deco::g_library.audio.audioRun = 0;
    p->audioPlaying = 0;
}

TEST_F(PictureRing, DelayChangesThatChangeNothing) {
    open(50, 10);
    set_positions(10, 30, 0);
    EXPECT_EQ(Deco_SetDelayNum(index, 10), 0);  // the same delay
    EXPECT_EQ(p->ringRead, 10);
    EXPECT_EQ(Deco_SetDelayNum(index, -1), -1);  // refused
    EXPECT_EQ(p->ringRead, 10);
    EXPECT_EQ(p->delayNum, 10);
    ASSERT_EQ(Deco_SetBufNum(index, 0), 0);
    EXPECT_EQ(Deco_SetDelayNum(index, 3), 0);  // no ring: not even stored
    EXPECT_EQ(p->delayNum, 10);
}

TEST_F(PictureRing, WithoutRingEveryCallGivesTheNewestPicture) {
    open(0, 5);
    decode(1);
    decode(2);
    for (int call = 0; call < 2; ++call) {
        std::uint8_t *picture = get_picture();
        // Without a ring nothing is consumed: both calls return the same store, with the second
        // picture in it.
        EXPECT_EQ(picture, p->currentStore.y);
        EXPECT_EQ(picture[0], 2);
        EXPECT_EQ(p->ringBacklog, 0);
    }
    std::uint8_t *current = nullptr, *last = nullptr;
    EXPECT_EQ(Deco_GetCurPicture(index, &current), 0);
    EXPECT_EQ(Deco_GetLastPicture(index, &last), 0);
    EXPECT_EQ(current, p->currentStore.y);
    EXPECT_EQ(last, p->currentStore.y);
}

TEST_F(PictureRing, RingsThatCanNeverReachTheirDelay) {
    struct Case { int slots, delay; };
    // At most slots - 1 pictures can wait, so a delay equal to or above the slot count is never
    // met: 5 slots hold 4 waiting at best. Twelve decodes carry the write position round the
    // 5-slot ring twice, which shows that wrapping does not end the refill either.
    const Case cases[] = {{1, 1}, {1, 3}, {5, 5}, {5, 9}};
    for (const Case &c : cases) {
        open(c.slots, c.delay);
        for (int i = 0; i < 12; ++i) {
            decode(std::uint8_t(i));
            EXPECT_EQ(get_picture(), nullptr) << c.slots << " slots, delay " << c.delay;
        }
        EXPECT_EQ(p->refilling, 1);
        Deco_DeletePlayer(index);
    }
}

TEST_F(PictureRing, WriterOverrunsAFullRing) {
    open(50, 10);
    for (int i = 0; i < 49; ++i) decode(std::uint8_t(i));
    EXPECT_EQ(p->ringWrite, 49);
    // The 50th picture is still stored, in slot 49, but write then wraps to 0 and meets read, so
    // the full ring looks empty.
    decode(49);
    EXPECT_EQ(p->ringWrite, 0);
    EXPECT_EQ(get_picture(), nullptr);  // counts 0 waiting
    EXPECT_EQ(slot(49)[0], 49);
}

TEST_F(PictureRing, CurrentPictureIsTheSlotBeforeTheReadPosition) {
    open(50, 10);
    struct Case { int read, expected; };
    // Read 0 wraps back to the last slot, 49.
    for (const Case &c : {Case{0, 49}, Case{5, 4}, Case{49, 48}}) {
        p->ringRead = c.read;
        std::uint8_t *picture = nullptr;
        EXPECT_EQ(Deco_GetCurPicture(index, &picture), 0);
        EXPECT_EQ(picture, slot(c.expected)) << "read " << c.read;
    }
}

TEST_F(PictureRing, LastPictureAnswersEveryIndex) {
    open(4, 1);
    // Past the range, below it, and an index for which this test created no channel. Unlike the
    // other getters, this one still returns 0 and reports the bad index only by a null picture.
    for (int bad : {64, -1, index + 1}) {
        std::uint8_t *picture = p->currentStore.y;
        EXPECT_EQ(Deco_GetLastPicture(bad, &picture), 0) << bad;
        EXPECT_EQ(picture, nullptr);
    }
    std::uint8_t *picture = nullptr;
    EXPECT_EQ(Deco_GetLastPicture(index, &picture), 0);
    EXPECT_EQ(picture, p->currentStore.y);
    EXPECT_EQ(Deco_GetLastPicture(index, nullptr), -1);
}

TEST_F(PictureRing, OtherFunctionsRefuseABadIndexOrOutParameter) {
    open(4, 1);
    for (int bad : {64, -1, index + 1}) {
        EXPECT_EQ(Deco_GetBufNum(bad), -1);
        EXPECT_EQ(Deco_SetBufNum(bad, 3), -1);
        EXPECT_EQ(Deco_SetDelayNum(bad, 3), -1);
        // Starts non-null, so the null seen below must have been written by the refused call.
        std::uint8_t *picture = p->currentStore.y;
        EXPECT_EQ(Deco_GetPicture(bad, &picture), -1);
        EXPECT_EQ(picture, nullptr);
        picture = p->currentStore.y;
        EXPECT_EQ(Deco_GetCurPicture(bad, &picture), -1);
        EXPECT_EQ(picture, nullptr);
    }
    EXPECT_EQ(Deco_GetPicture(index, nullptr), -1);
    EXPECT_EQ(Deco_GetCurPicture(index, nullptr), -1);
    EXPECT_EQ(Deco_GetBufNum(index), 4);
}

TEST_F(PictureRing, SetBufNumEmptiesTheRingOnlyForANewCount) {
    open(50, 10);
    set_positions(10, 30, 0);
    // A nonzero value, so that its reset below can be seen.
    p->ringBacklog = 19;
    std::uint8_t *ring = p->ringMemory;
    EXPECT_EQ(Deco_SetBufNum(index, 50), 0);
    EXPECT_EQ(p->ringMemory, ring);
    EXPECT_EQ(p->ringRead, 10);
    EXPECT_EQ(p->ringWrite, 30);

    EXPECT_EQ(Deco_SetBufNum(index, 8), 0);
    EXPECT_EQ(Deco_GetBufNum(index), 8);
    EXPECT_EQ(p->ringRead, 0);
    EXPECT_EQ(p->ringWrite, 0);
    EXPECT_EQ(p->ringBacklog, 0);
    // The delay of 10 is kept although 8 slots could never satisfy it; pictures still come out
    // because refilling is off.
    EXPECT_EQ(p->refilling, 0);
    EXPECT_EQ(p->delayNum, 10);
    EXPECT_EQ(p->busy, 0);
    // Not refilling: the next decoded picture is handed out at once.
    decode(5);
    std::uint8_t *picture = get_picture();
    ASSERT_EQ(picture, slot(0));
    EXPECT_EQ(picture[0], 5);
}

TEST_F(PictureRing, SetBufNumFailuresKeepTheOldRing) {
    open(4, 1);
    set_positions(1, 3, 0);
    std::uint8_t *ring = p->ringMemory;
    EXPECT_EQ(Deco_SetBufNum(index, -1), -1);
    deco::heap_fail_after(0);
    EXPECT_EQ(Deco_SetBufNum(index, 6), -1);
    // Lifts the forced allocation failure, so the next refusal comes from the huge count itself:
    // that many slots of 38016 bytes is far beyond a 32-bit size.
    deco::heap_fail_after(-1);
    EXPECT_EQ(Deco_SetBufNum(index, 0x7FFFFFFF), -1);
    EXPECT_EQ(p->ringMemory, ring);
    EXPECT_EQ(p->bufNum, 4);
    EXPECT_EQ(p->ringRead, 1);
    EXPECT_EQ(p->ringWrite, 3);
    EXPECT_EQ(p->busy, 0);
}

// The slot size a ring was made for decides whether a later change to a
// larger picture must replace it.
TEST_F(PictureRing, SetBufNumRecordsTheSlotSizeItAllocatedFor) {
    index = Deco_CreatePlayer(352, 288, 25, 3, 1);
    ASSERT_GE(index, 0);
    p = Deco_GetParam(index);
    ASSERT_EQ(Deco_ChangeVideoParam(index, kWidth, kHeight), 0);
    ASSERT_EQ(Deco_SetBufNum(index, 5), 0);
    EXPECT_EQ(deco::g_library.channels[index].ringSlotBytes, kSlotBytes);
    // A marker: it returns to 0 only if the size change below replaces the ring.
    p->ringWrite = 2;
    ASSERT_EQ(Deco_ChangeVideoParam(index, 352, 288), 0);
    // The new ring had slots of 38016 bytes and the larger picture needs 152064. Had the first
    // ring's size still been on record, the slots would have seemed big enough and been kept.
    EXPECT_EQ(p->ringWrite, 0);
    EXPECT_EQ(deco::g_library.channels[index].ringSlotBytes, 352 * 288 * 3 / 2);
}

}  // namespace
