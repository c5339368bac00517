// Deco_GetOverlay: a copy of the overlay that never mixes two units, taken
// on a display thread while a feeding thread decodes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "deco/deco.h"
#include "support/bit_writer.h"
#include "support/library.h"
#include "support/picture_units.h"
#include "support/unit_writer.h"

namespace {

using deco_test::BitWriter;
using Unit = std::vector<std::uint8_t>;

constexpr int kWidth = 176, kHeight = 144;

struct OverlayUnit {
    std::uint8_t flags;   // bit 7 date, bit 6 title; low bits nonzero: date bytes follow
    std::uint8_t layout;  // bit 7 date right, bits 6..4 date row, bit 3 title right, bits 2..0 title row
    std::uint8_t date[6]; // year - 2000, month, day, hour, minute, second
    std::string title;
    std::string text;
    std::uint16_t textX, textY;
};

// A flat picture whose trailer has no audio, an overlay block and a
// second-text block.
Unit overlay_unit(const OverlayUnit &o) {
    BitWriter w;
    deco_test::write_picture_start(w, {});
    deco_test::write_flat_intra_macroblocks(w, kWidth, kHeight, 80);
    w.byte(0x80);
    w.byte(0xEE).byte(o.flags).byte(std::uint8_t(o.title.size())).byte(o.layout);
    for (std::uint8_t d : o.date) w.byte(d);
    for (char c : o.title) w.byte(std::uint8_t(c));
    w.byte(0xEF).byte(0xEE).byte(std::uint8_t(o.text.size())).bits(o.textX, 16).bits(o.textY, 16);
    for (char c : o.text) w.byte(std::uint8_t(c));
    w.byte(0);
    return w.bytes();
}

DecoOverlay overlay_of(int index) {
    DecoOverlay o;
    std::memset(&o, 0xAB, sizeof o);
    o.size = sizeof o;
    EXPECT_EQ(Deco_GetOverlay(index, &o), 0);
    return o;
}

void put(int index, const Unit &unit) {
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
}

class Overlay : public deco_test::LibraryTest {};

TEST_F(Overlay, CopiesTheUnitsOverlayAndClearsTheChangedFlags) {
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    // A new channel: an empty overlay, both flags set so that the host draws it.
    const DecoOverlay fresh = overlay_of(index);
    EXPECT_EQ(fresh.dateChanged, 1);
    EXPECT_EQ(fresh.titleChanged, 1);
    EXPECT_STREQ(fresh.title, "");
    EXPECT_STREQ(fresh.text, "");

    put(index, overlay_unit({0xC6, 0x9A, {7, 3, 14, 9, 30, 5}, "ABCDE", "hello", 20, 30}));
    const DecoOverlay o = overlay_of(index);
    EXPECT_EQ(o.size, sizeof o);
    EXPECT_EQ(o.osdYear, 2007);
    EXPECT_EQ(o.osdMonth, 3);
    EXPECT_EQ(o.osdDay, 14);
    EXPECT_EQ(o.osdHour, 9);
    EXPECT_EQ(o.osdMinute, 30);
    EXPECT_EQ(o.osdSecond, 5);
    EXPECT_EQ(o.dateShown, 0x80);
    EXPECT_EQ(o.titleShown, 0x40);
    EXPECT_EQ(o.layoutByte, 0x9A);
    EXPECT_EQ(o.flagsByte, 0xC6);
    // 176 wide: the scale q is 1; the date is 152 pixels wide at the right.
    EXPECT_EQ(o.dateX, 176 - 152 - 16);
    EXPECT_EQ(o.dateY, 1 * 144 / 8);
    EXPECT_EQ(o.titleX, 176 - 8 * 5 - 16);
    EXPECT_EQ(o.titleY, 2 * 144 / 8);
    EXPECT_STREQ(o.title, "ABCDE");
    EXPECT_STREQ(o.text, "hello");
    EXPECT_EQ(o.textX, 20);
    EXPECT_EQ(o.textY, 30);
    EXPECT_EQ(o.dateChanged, 1);
    EXPECT_EQ(o.titleChanged, 1);

    const DecoPlayer *record = Deco_GetParam(index);
    EXPECT_EQ(record->dateChanged, 0);
    EXPECT_EQ(record->titleChanged, 0);
    const DecoOverlay again = overlay_of(index);
    EXPECT_EQ(again.dateChanged, 0);
    EXPECT_EQ(again.titleChanged, 0);
    EXPECT_STREQ(again.title, "ABCDE");
}

TEST_F(Overlay, RefusalsNeitherWriteNorClear) {
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    DecoOverlay o;
    std::memset(&o, 0, sizeof o);
    o.size = sizeof o - 4;
    EXPECT_EQ(Deco_GetOverlay(index, &o), -1);
    EXPECT_EQ(o.dateChanged, 0);
    EXPECT_EQ(Deco_GetParam(index)->dateChanged, 1);
    o.size = sizeof o;
    EXPECT_EQ(Deco_GetOverlay(index, nullptr), -1);
    EXPECT_EQ(Deco_GetOverlay(index + 1, &o), -1);
    EXPECT_EQ(Deco_GetOverlay(64, &o), -1);
    EXPECT_EQ(Deco_GetParam(index)->titleChanged, 1);
}

// Units with two different overlays alternate on a feeding thread while a
// display thread copies the overlay and reads the counters: every copy is
// wholly one or the other.
TEST(Threads, OverlayCopiesNeverMixTwoUnits) {
    ASSERT_EQ(Deco_Init(), 0);
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    const OverlayUnit a{0xC1, 0x12, {10, 1, 2, 3, 4, 5}, "first camera", "aaaaaaaaaaaaaaaaaaaaaaaa", 10, 11};
    const OverlayUnit b{0xC1, 0x9B, {20, 6, 7, 8, 9, 10}, "second", "bbbbbbbb", 100, 110};
    const Unit units[2] = {overlay_unit(a), overlay_unit(b)};
    put(index, units[0]);

    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 1; i <= 400; ++i) put(index, units[i % 2]);
        done = true;
    });
    int copies = 0, mixed = 0, seenA = 0, seenB = 0;
    while (!done || copies < 100) {
        const DecoOverlay o = overlay_of(index);
        ++copies;
        const OverlayUnit &expected = o.osdYear == 2010 ? a : b;
        (&expected == &a ? seenA : seenB) += 1;
        const bool same = o.osdYear == 2000 + expected.date[0] && o.osdSecond == expected.date[5] &&
                          o.layoutByte == expected.layout && expected.title == o.title &&
                          expected.text == o.text && o.textX == expected.textX && o.textY == expected.textY;
        if (!same) ++mixed;
        DecoChannelStats stats{};
        stats.size = sizeof stats;
        EXPECT_EQ(Deco_GetChannelStats(index, &stats), 0);
        EXPECT_LE(stats.picturesDelivered, stats.unitsTaken);
        if (done && copies >= 100) break;
    }
    feeder.join();
    EXPECT_EQ(mixed, 0) << "of " << copies << " copies";
    EXPECT_GT(seenA + seenB, 0);
    DecoChannelStats stats{};
    stats.size = sizeof stats;
    ASSERT_EQ(Deco_GetChannelStats(index, &stats), 0);
    EXPECT_EQ(stats.unitsTaken, 401u);
    EXPECT_EQ(stats.picturesDelivered, 401u);
    Deco_DeletePlayer(index);
}

}  // namespace
