// Once a channel is open and has decoded its first pictures, feeding units
// and taking pictures allocates nothing: neither the library's heap nor
// operator new is called, with or without audio in the units, audio played
// or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/heap.h"
#include "support/allocation_counter.h"
#include "support/audio_fixture.h"
#include "support/synthetic_stream.h"

namespace {

using deco_test::AudioTest;

struct SteadyCase {
    const char *name;
    int audioFrames;  // per unit
    bool adpcm;
    bool played;
};

constexpr SteadyCase kCases[] = {
    {"no audio", 0, true, false},
    {"ADPCM", 3, true, false},
    {"ADPCM played", 10, true, true},
    {"PCM played", 10, false, true},
};

class SteadyStateAllocation : public AudioTest {};

TEST_F(SteadyStateAllocation, PutStreamDataAndGetPictureAllocateNothing) {
    for (const SteadyCase &c : kCases) {
        SCOPED_TRACE(c.name);
        deco_test::SyntheticStreamOptions options;
        options.width = 176;
        options.height = 144;
        options.pictures = 24;
        options.intraPeriod = 8;
        options.adpcm = c.adpcm;
        options.audioFramesPerUnit = c.audioFrames;
        const auto units = deco_test::make_synthetic_stream(options);

        const int channel = Deco_CreatePlayer(options.width, options.height, 25, 10, 2);
        ASSERT_GE(channel, 0);
        if (c.played) {
            ASSERT_EQ(Deco_PlayAudio(channel), 0);
        }
        // One round to reach the steady state, then three counted rounds.
        long heapCalls = 0, newCalls = 0;
        int pictures = 0;
        for (int round = 0; round < 4; ++round) {
            deco::heap_fail_after(-1);
            const long newBefore = deco_test::allocations_on_this_thread();
            for (const auto &unit : units) {
                ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
                std::uint8_t *picture = nullptr;
                ASSERT_EQ(Deco_GetPicture(channel, &picture), 0);
                if (picture) ++pictures;
            }
            const long heap = deco::heap_fail_after(-1);
            const long news = deco_test::allocations_on_this_thread() - newBefore;
            if (round > 0) {
                heapCalls += heap;
                newCalls += news;
            }
        }
        EXPECT_GT(pictures, 0);
        EXPECT_EQ(heapCalls, 0);
        if (deco_test::operator_new_counted()) {
            EXPECT_EQ(newCalls, 0);
        }
        if (c.played) Deco_StopAudio(channel);
        Deco_DeletePlayer(channel);
    }
}

}  // namespace
