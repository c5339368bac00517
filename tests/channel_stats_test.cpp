// The channel counters of Deco_GetChannelStats, exact on streams with known
// drops, units without a picture, overruns and audio.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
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

// A flat intra picture whose trailer carries `frames` audio frames: PCM
// (header 0x80 | n, 640 bytes each) or ADPCM (header 0xC0 | n, 160 bytes).
Unit picture_with_audio(int frames, bool adpcm) {
    BitWriter w;
    deco_test::write_picture_start(w, {});
    deco_test::write_flat_intra_macroblocks(w, kWidth, kHeight, 100);
    w.byte(std::uint8_t((adpcm ? 0xC0 : 0x80) | frames));
    const int bytes = frames * (adpcm ? 160 : 640);
    for (int i = 0; i < bytes; ++i) w.byte(std::uint8_t(i * 7));
    w.byte(0);
    return w.bytes();
}

// A picture cut inside its macroblock data: decoded, then dropped.
Unit cut_picture() {
    Unit unit = deco_test::flat_picture_unit(kWidth, kHeight, 60);
    unit.resize(unit.size() / 2);
    return unit;
}

struct Expected {
    std::uint64_t unitsWithoutPicture, picturesDecoded, picturesDelivered, picturesDropped, ringOverruns,
        picturesHandedOut, audioFramesDecoded, audioFramesPlayed, driftCorrections;
};

// A stream as a script of words, run in order:
//   P  a picture with no audio        Pn  with n PCM frames     An  with n ADPCM frames
//   X  a picture cut short (dropped)  N   a unit with no start code   E  an empty unit
//   G  one Deco_GetPicture            S   Deco_PlayAudio        T   Deco_StopAudio
struct StatsCase {
    const char *name;
    int slots, delay;
    const char *script;
    Expected expected;
};

const StatsCase kCases[] = {
    // Nobody takes pictures: the 4th and the 8th delivery find 3 waiting.
    {"OverrunsOfAFullRing", 4, 1, "P P P P P P P P", {0, 8, 8, 0, 2, 0, 0, 0, 0}},
    {"DropsAndUnitsWithoutPicture", 4, 1, "P G X G N G E P G P3 G",
     {2, 4, 3, 1, 0, 3, 3, 0, 0}},
    // Without a ring nothing is delivered, and every call hands out the newest picture.
    {"AdpcmWithoutRing", 0, 0, "A5 A5 X A5 G G", {0, 4, 0, 1, 0, 2, 15, 0, 0}},
    // A full-ring skip is no overrun; the picture after it is delivered normally.
    {"SkipOfAFullRing", 4, 1, "P P P G P G", {0, 4, 4, 0, 0, 2, 0, 0, 0}},
    // 30 frames complete three 400 ms buffers while no picture waits: the
    // drift step skips all but one.
    {"PlayedAudioAndADriftCorrection", 8, 1, "S P30 G T P10", {0, 2, 2, 0, 0, 1, 40, 30, 1}},
};

// A failure's report names the case, not its bytes.
void PrintTo(const StatsCase &c, std::ostream *os) { *os << c.name; }

class ChannelStats : public deco_test::LibraryTest, public ::testing::WithParamInterface<StatsCase> {};

DecoChannelStats stats_of(int index) {
    DecoChannelStats s{};
    s.size = sizeof s;
    EXPECT_EQ(Deco_GetChannelStats(index, &s), 0);
    return s;
}

TEST_P(ChannelStats, CountersAreExact) {
    const StatsCase &c = GetParam();
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, c.slots, c.delay);
    ASSERT_GE(index, 0);
    std::uint64_t units = 0, bytes = 0;
    std::istringstream words(c.script);
    std::string word;
    while (words >> word) {
        const int count = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
        Unit unit;
        switch (word[0]) {
        case 'P': unit = picture_with_audio(count, false); break;
        case 'A': unit = picture_with_audio(count, true); break;
        case 'X': unit = cut_picture(); break;
        case 'N': unit = Unit(50, 0xFF); break;
        case 'E': break;
        case 'G': {
            std::uint8_t *picture = nullptr;
            ASSERT_EQ(Deco_GetPicture(index, &picture), 0);
            continue;
        }
        case 'S': ASSERT_EQ(Deco_PlayAudio(index), 0); continue;
        case 'T': ASSERT_EQ(Deco_StopAudio(index), 0); continue;
        default: FAIL() << "unknown word " << word;
        }
        ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0) << word;
        ++units;
        bytes += unit.size();
    }
    const DecoChannelStats s = stats_of(index);
    const Expected &e = c.expected;
    EXPECT_EQ(s.unitsTaken, units);
    EXPECT_EQ(s.bytesTaken, bytes);
    EXPECT_EQ(s.unitsWithoutPicture, e.unitsWithoutPicture);
    EXPECT_EQ(s.picturesDecoded, e.picturesDecoded);
    EXPECT_EQ(s.picturesDelivered, e.picturesDelivered);
    EXPECT_EQ(s.picturesDropped, e.picturesDropped);
    EXPECT_EQ(s.picturesSkippedBusy, 0u);
    EXPECT_EQ(s.ringOverruns, e.ringOverruns);
    EXPECT_EQ(s.picturesHandedOut, e.picturesHandedOut);
    EXPECT_EQ(s.audioFramesDecoded, e.audioFramesDecoded);
    EXPECT_EQ(s.audioFramesPlayed, e.audioFramesPlayed);
    EXPECT_EQ(s.driftCorrections, e.driftCorrections);
}

INSTANTIATE_TEST_SUITE_P(Streams, ChannelStats, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StatsCase> &info) { return std::string(info.param.name); });

class ChannelStatsCalls : public deco_test::LibraryTest {};

TEST_F(ChannelStatsCalls, ANewChannelOnTheSameIndexStartsAtZero) {
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    const Unit unit = deco_test::flat_picture_unit(kWidth, kHeight, 30);
    ASSERT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
    EXPECT_EQ(stats_of(index).picturesDelivered, 1u);
    Deco_DeletePlayer(index);
    ASSERT_EQ(Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1), index);
    const DecoChannelStats s = stats_of(index);
    EXPECT_EQ(s.unitsTaken, 0u);
    EXPECT_EQ(s.bytesTaken, 0u);
    EXPECT_EQ(s.picturesDelivered, 0u);
}

TEST_F(ChannelStatsCalls, RefusalsWriteNothing) {
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    DecoChannelStats s{};
    s.size = DECO_CHANNEL_STATS_V1_SIZE - 1;
    s.unitsTaken = 77;
    EXPECT_EQ(Deco_GetChannelStats(index, &s), -1);
    EXPECT_EQ(s.unitsTaken, 77u);
    s.size = sizeof s;
    EXPECT_EQ(Deco_GetChannelStats(index, nullptr), -1);
    EXPECT_EQ(Deco_GetChannelStats(index + 1, &s), -1);
    EXPECT_EQ(Deco_GetChannelStats(-1, &s), -1);
    EXPECT_EQ(Deco_GetChannelStats(64, &s), -1);
    EXPECT_EQ(s.unitsTaken, 77u);
}

// A host built with a later, longer struct gets the fields this library
// knows; the rest stays as the host left it.
TEST_F(ChannelStatsCalls, ALongerStructIsFilledAsFarAsKnown) {
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    struct Longer {
        DecoChannelStats known;
        std::uint64_t later;
    } longer{};
    longer.known.size = sizeof longer;
    longer.known.unitsTaken = 5;
    longer.later = 0x1234;
    ASSERT_EQ(Deco_GetChannelStats(index, &longer.known), 0);
    EXPECT_EQ(longer.known.size, sizeof longer);
    EXPECT_EQ(longer.known.unitsTaken, 0u);
    EXPECT_EQ(longer.later, 0x1234u);
}

// A host built with the first version's 104 bytes gets those counters and
// nothing written beyond them.
TEST_F(ChannelStatsCalls, TheFirstVersionsSizeGetsItsCounters) {
    const int index = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(index, 0);
    const std::uint8_t noStart[16] = {};
    ASSERT_EQ(Deco_PutStreamData(index, noStart, sizeof noStart), 0);
    DecoChannelStats s{};
    s.size = DECO_CHANNEL_STATS_V1_SIZE;
    s.picturesDamaged = 0x55;
    ASSERT_EQ(Deco_GetChannelStats(index, &s), 0);
    EXPECT_EQ(s.unitsTaken, 1u);
    EXPECT_EQ(s.unitsWithoutPicture, 1u);
    EXPECT_EQ(s.picturesDamaged, 0x55u);
}

TEST(Version, MatchesTheHeader) {
    EXPECT_EQ(Deco_GetVersion(), DECO_VERSION);
    EXPECT_EQ(DECO_VERSION, (DECO_VERSION_MAJOR << 16) | (DECO_VERSION_MINOR << 8) | DECO_VERSION_PATCH);
}

}  // namespace
