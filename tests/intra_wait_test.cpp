// Waiting for an intra picture after a lost or damaged unit, the full-ring
// skip's count, and a size change with pictures waiting. Each scenario is a
// line of steps; after every unit one Deco_GetPicture shows what the host
// gets: the first luma byte of the picture handed out, or '.' for none.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "deco/deco.h"
#include "support/bit_writer.h"
#include "support/copy_target.h"
#include "support/library.h"
#include "support/picture_units.h"
#include "support/unit_writer.h"

namespace deco_test {
namespace {

using Unit = std::vector<std::uint8_t>;

// An inter picture whose macroblocks are all skipped (COD 1): a copy of the
// picture before it.
Unit skipped_inter_unit(int width, int height) {
    PictureHeader header;
    header.inter = 1;
    BitWriter w;
    write_picture_start(w, header);
    for (int i = 0; i < (width / 16) * (height / 16); ++i) w.code("1");
    write_silent_trailer(w);
    return w.bytes();
}

// The same, but the last macroblock is coded (COD 0, MCBPC 1: INTER with no
// chroma, CBPY 11: no luma) with a horizontal vector difference that is no
// code (0 and twelve bits of value 2), then a vertical one of 0. The rest of
// the picture stays a copy, so its first byte is the reference's.
Unit no_code_inter_unit(int width, int height) {
    PictureHeader header;
    header.inter = 1;
    BitWriter w;
    write_picture_start(w, header);
    const int macroblocks = (width / 16) * (height / 16);
    for (int i = 0; i < macroblocks - 1; ++i) w.code("1");
    w.code("0").code("1").code("11").code("0 0000 0000 0010").code("1");
    write_silent_trailer(w);
    return w.bytes();
}

// An intra picture cut inside its macroblock layer: it runs past its data.
Unit cut_intra_unit(int width, int height) {
    Unit unit = flat_picture_unit(width, height, 99);
    unit.resize(unit.size() / 2);
    return unit;
}

struct Scenario {
    const char *name;
    // Steps, separated by spaces: I<v> flat intra picture of value v, P
    // skipped inter picture, N inter picture with a no-code symbol, C cut
    // picture, B inter picture met while the ring is being replaced, X unit
    // without picture start, L Deco_ReportLoss, S<w> a new width (height
    // stays 32), + and - the option on and off.
    const char *steps;
    const char *shown;
    std::uint64_t held, damaged, lost;
    bool waitingAtEnd;
};

// Test names and failure messages show the scenario's name, not its bytes.
void PrintTo(const Scenario &s, std::ostream *out) { *out << s.name; }

class IntraWait : public LibraryTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(IntraWait, HoldsPicturesUntilAWholeIntraPicture) {
    const Scenario &s = GetParam();
    int width = 32;
    constexpr int kHeight = 32;
    const int channel = Deco_CreatePlayer(width, kHeight, 25, 8, 1);
    ASSERT_GE(channel, 0);
    std::istringstream steps(s.steps);
    std::string step, shown;
    while (steps >> step) {
        Unit unit;
        switch (step[0]) {
        case '+':
        case '-':
            ASSERT_EQ(Deco_SetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, step[0] == '+'), 0);
            continue;
        case 'L':
            ASSERT_EQ(Deco_ReportLoss(channel), 0);
            continue;
        case 'S':
            width = std::stoi(step.substr(1));
            ASSERT_EQ(Deco_ChangeVideoParam(channel, width, kHeight), 0);
            continue;
        case 'I': unit = flat_picture_unit(width, kHeight, std::uint8_t(std::stoi(step.substr(1)))); break;
        case 'P':
        case 'B': unit = skipped_inter_unit(width, kHeight); break;
        case 'N': unit = no_code_inter_unit(width, kHeight); break;
        case 'C': unit = cut_intra_unit(width, kHeight); break;
        case 'X': unit = Unit(40, 0x55); break;
        default: FAIL() << "unknown step " << step;
        }
        DecoPlayer *record = Deco_GetParam(channel);
        if (step[0] == 'B') record->busy = 1;
        ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
        record->busy = 0;
        std::uint8_t *picture = nullptr;
        ASSERT_EQ(Deco_GetPicture(channel, &picture), 0);
        if (!shown.empty()) shown += ' ';
        shown += picture ? std::to_string(picture[0]) : ".";
    }
    EXPECT_EQ(shown, s.shown);
    DecoChannelStats stats{};
    stats.size = sizeof stats;
    ASSERT_EQ(Deco_GetChannelStats(channel, &stats), 0);
    EXPECT_EQ(stats.picturesHeldForIntra, s.held);
    EXPECT_EQ(stats.picturesDamaged, s.damaged);
    EXPECT_EQ(stats.unitsReportedLost, s.lost);
    EXPECT_EQ(stats.waitingForIntra, s.waitingAtEnd ? 1u : 0u);
    EXPECT_EQ(stats.picturesDelivered + stats.picturesHeldForIntra + stats.picturesDropped +
                  stats.picturesSkippedBusy,
              stats.picturesDecoded + stats.picturesSkippedBusy);
}

const Scenario kScenarios[] = {
    // Without the option every picture is delivered, a damaged one too.
    {"OptionOff", "I10 P N P L P", "10 10 10 10 10", 0, 1, 1, false},
    {"FreshChannelMidStream", "+ P P I20 P", ". . 20 20", 2, 0, 0, false},
    {"ReportedLoss", "+ I10 P L P P I20 P", "10 10 . . 20 20", 2, 0, 1, false},
    {"CutPicture", "+ I10 P C P I20", "10 10 . . 20", 1, 0, 0, false},
    {"NoCodeSymbol", "+ I10 N P I20", "10 . . 20", 2, 1, 0, false},
    {"SkippedWhileTheRingIsReplaced", "+ I10 B P I20", "10 . . 20", 1, 0, 0, false},
    {"UnitWithoutPictureStart", "+ I10 X P I20", "10 . . 20", 1, 0, 0, false},
    {"NewSize", "+ I10 P S48 P I30 P", "10 10 . 30 30", 1, 0, 0, false},
    {"TheSameSizeIsNoChange", "+ I10 S32 P", "10 10", 0, 0, 0, false},
    // Switched on after an inter picture the channel waits; right after a
    // whole intra picture it does not; switched off, it delivers at once.
    {"OnAfterAnInterPicture", "I10 P + P I20", "10 10 . 20", 1, 0, 0, false},
    {"OnAfterAWholeIntraPicture", "I10 + P", "10 10", 0, 0, 0, false},
    {"OffEndsTheWait", "+ I10 L P - P", "10 . 10", 1, 0, 1, false},
    {"StillWaitingAtTheEnd", "+ I10 N", "10 .", 1, 1, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, IntraWait, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) { return info.param.name; });

class IntraWaitCalls : public LibraryTest {};

TEST_F(IntraWaitCalls, RefusalsAndTheOptionsValue) {
    const int channel = Deco_CreatePlayer(32, 32, 25, 4, 1);
    ASSERT_GE(channel, 0);
    std::int32_t value = 7;
    EXPECT_EQ(Deco_GetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Deco_SetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, 1), 0);
    EXPECT_EQ(Deco_GetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Deco_SetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, 2), -1);
    EXPECT_EQ(Deco_SetChannelOption(channel, 2, 1), -1);
    EXPECT_EQ(Deco_GetChannelOption(channel, 0, &value), -1);
    EXPECT_EQ(Deco_GetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, nullptr), -1);
    for (int bad : {-1, channel + 1, 64}) {
        EXPECT_EQ(Deco_SetChannelOption(bad, DECO_OPTION_WAIT_FOR_INTRA, 1), -1);
        EXPECT_EQ(Deco_GetChannelOption(bad, DECO_OPTION_WAIT_FOR_INTRA, &value), -1);
        EXPECT_EQ(Deco_ReportLoss(bad), -1);
    }
    // A channel opened again on the index starts with the option off.
    Deco_DeletePlayer(channel);
    ASSERT_EQ(Deco_CreatePlayer(32, 32, 25, 4, 1), channel);
    EXPECT_EQ(Deco_GetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, &value), 0);
    EXPECT_EQ(value, 0);
}

// Without a ring, a waiting channel hands out no picture, and neither call
// copies one.
TEST_F(IntraWaitCalls, WithoutARingAWaitingChannelGivesNull) {
    const int channel = Deco_CreatePlayer(32, 32, 25, 0, 0);
    ASSERT_GE(channel, 0);
    ASSERT_EQ(Deco_SetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, 1), 0);
    const Unit inter = skipped_inter_unit(32, 32);
    ASSERT_EQ(Deco_PutStreamData(channel, inter.data(), std::int32_t(inter.size())), 0);
    std::uint8_t *picture = reinterpret_cast<std::uint8_t *>(&picture);
    EXPECT_EQ(Deco_GetPicture(channel, &picture), 0);
    EXPECT_EQ(picture, nullptr);
    CopyTarget target(32, 32);
    target.bytes.assign(target.bytes.size(), 0xAB);
    EXPECT_EQ(Deco_CopyPicture(channel, &target.copy), 0);
    EXPECT_EQ(target.bytes[0], 0xAB);
    const Unit intra = flat_picture_unit(32, 32, 40);
    ASSERT_EQ(Deco_PutStreamData(channel, intra.data(), std::int32_t(intra.size())), 0);
    EXPECT_EQ(Deco_CopyPicture(channel, &target.copy), 1);
    EXPECT_EQ(target.bytes[0], 40);
    EXPECT_EQ(target.bytes.back(), 40);
}

// A full ring hands out its oldest picture and passes over half the ring;
// those pictures are counted, so every delivered picture is accounted for.
TEST_F(IntraWaitCalls, TheFullRingSkipCountsWhatItPassesOver) {
    const int channel = Deco_CreatePlayer(32, 32, 25, 8, 1);
    ASSERT_GE(channel, 0);
    std::uint8_t *picture = nullptr;
    std::string shown;
    const auto take = [&] {
        ASSERT_EQ(Deco_GetPicture(channel, &picture), 0);
        shown += picture ? std::to_string(picture[0]) : ".";
    };
    for (int value = 1; value <= 8; ++value) {
        const Unit unit = flat_picture_unit(32, 32, std::uint8_t(value));
        ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
        // The first call ends the refill; then seven pictures fill the ring.
        if (value == 1) take();
    }
    for (int call = 0; call < 4; ++call) take();
    // 2 handed out from the full ring, 3..6 passed over, then 7 and 8.
    EXPECT_EQ(shown, "1278.");
    DecoChannelStats stats{};
    stats.size = sizeof stats;
    ASSERT_EQ(Deco_GetChannelStats(channel, &stats), 0);
    EXPECT_EQ(stats.picturesSkippedByReader, 4u);
    EXPECT_EQ(stats.ringOverruns, 0u);
    EXPECT_EQ(stats.picturesHandedOut + stats.picturesSkippedByReader, stats.picturesDelivered);
}

// Pictures of the old size waiting in the ring are not handed out after a
// change to a smaller size: they would be read as torn pictures of the new.
TEST_F(IntraWaitCalls, ASmallerSizeHandsOutNothingOfTheOldSize) {
    const int channel = Deco_CreatePlayer(64, 48, 25, 8, 3);
    ASSERT_GE(channel, 0);
    for (int i = 0; i < 2; ++i) {
        const Unit unit = flat_picture_unit(64, 48, 50);
        ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
    }
    ASSERT_EQ(Deco_ChangeVideoParam(channel, 32, 32), 0);
    const int bytes = 32 * 32 * 3 / 2;
    int handedOut = 0;
    for (int i = 0; i < 6; ++i) {
        const Unit unit = flat_picture_unit(32, 32, 70);
        ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
        std::uint8_t *picture = nullptr;
        ASSERT_EQ(Deco_GetPicture(channel, &picture), 0);
        if (!picture) continue;
        ++handedOut;
        for (int b = 0; b < bytes; ++b) ASSERT_EQ(picture[b], 70) << "picture " << i << " byte " << b;
    }
    EXPECT_EQ(handedOut, 4);
}

}  // namespace
}  // namespace deco_test
