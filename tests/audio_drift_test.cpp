// The drift step: waiting audio against the pictures waiting in the ring of
// the calling channel.
#include "core/library.h"
#include "audio/drift_control.h"
#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"
#include "support/audio_fixture.h"

namespace deco_test {
namespace {


using AudioDrift = AudioTest;

// One starting state of a channel and the wave ring, with the state the step must leave behind.
// Both backlogs are circular distances: pictures are ringWrite - ringRead modulo slots, buffers
// are fill - play modulo 20. In the first row 20 pictures make a lag of 2 buffers while 5 buffers
// wait, so play moves from 2 to 4 and 3 remain.
struct DriftCase {
    const char *name;
    int frameRate, slots, ringWrite, ringRead;
    // Fill has no expected column because the step may move only the play index; the test compares
    // fill with its starting value.
    int fill, play, runBefore;
    int playAfter, runAfter;
    // True only where a surplus finds audioRun at 0 and sets it to 1; a surplus while audio
    // already runs skips buffers without a wake.
    bool woken;
};

// With 25 pictures per second a 400 ms buffer is 10 pictures.
const DriftCase kDriftCases[] = {
    {"surplus of 3 keeps lag + 1 buffers", 25, 50, 30, 10, 7, 2, 0, 4, 1, true},
    {"surplus while running: no wake", 25, 50, 30, 10, 7, 2, 1, 4, 1, false},
    {"one buffer short: no change", 25, 50, 30, 10, 3, 2, 0, 2, 0, false},
    {"one buffer short while running", 25, 50, 30, 10, 3, 2, 1, 2, 1, false},
    {"equal: no change", 25, 50, 30, 10, 4, 2, 1, 2, 1, false},
    {"two short: pause", 25, 50, 30, 10, 2, 2, 1, 2, 0, false},
    {"nine pictures are no buffer", 25, 50, 9, 0, 6, 2, 0, 5, 1, true},
    {"ring read index ahead of write", 25, 50, 5, 45, 4, 0, 0, 2, 1, true},
    {"play index wraps", 25, 50, 0, 0, 3, 18, 0, 2, 1, true},
    {"surplus of 1 skips nothing", 25, 50, 10, 0, 2, 0, 0, 0, 1, true},
    {"30 pictures/s, lag 12 is one buffer", 30, 50, 12, 0, 3, 0, 0, 1, 1, true},
    {"30 pictures/s, lag 11 is none", 30, 50, 11, 0, 3, 0, 0, 2, 1, true},
    {"no picture ring", 25, 0, 0, 0, 7, 2, 0, 2, 0, false},
    {"frame rate 0", 0, 50, 30, 10, 7, 2, 0, 2, 0, false},
    {"negative frame rate", -25, 50, 30, 10, 7, 2, 1, 2, 1, false},
    {"huge frame rate", 0x7FFFFFFF, 50, 30, 10, 7, 2, 0, 6, 1, true},
};

// Each row opens its own channel, since frame rate and slot count are fixed when it is opened.
TEST_F(AudioDrift, StepSkipsOrPausesAudio) {
    for (const DriftCase &c : kDriftCases) {
        SCOPED_TRACE(c.name);
        DecoPlayer *player = open_channel(c.frameRate, c.slots);
        ASSERT_NE(player, nullptr);
        Deco_PlayAudio(player->slot);
        // The indices and audioRun are set after Deco_PlayAudio, which empties the ring and sets
        // audioRun to 1 and would overwrite them.
        player->ringWrite = c.ringWrite;
        player->ringRead = c.ringRead;
        deco::g_library.audio.waveRing.fillIndex = c.fill;
        deco::g_library.audio.waveRing.playIndex = c.play;
        deco::g_library.audio.audioRun = c.runBefore;
        // The count is read as a baseline here, so wakes from earlier rows or from starting the
        // audio are left out.
        const auto wakes = deco::pacing_wake_count_for_test(&deco::g_library.audio);

        deco::audio_drift_step(&deco::g_library.audio, player);
        EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, c.playAfter);
        EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, c.fill);
        EXPECT_EQ(deco::g_library.audio.audioRun, c.runAfter);
        EXPECT_EQ(deco::pacing_wake_count_for_test(&deco::g_library.audio) - wakes, c.woken ? 1u : 0u);
        Deco_DeletePlayer(player->slot);
    }
}

// Deco_PlayAudio is not called here, so the step must leave 12 waiting buffers alone and audioRun
// at 0.
TEST_F(AudioDrift, ChannelWithoutAudioOrNoChannelChangesNothing) {
    DecoPlayer *player = open_channel();
    player->ringWrite = 30;
    player->ringRead = 10;
    deco::g_library.audio.waveRing.fillIndex = 12;
    deco::g_library.audio.waveRing.playIndex = 0;
    deco::g_library.audio.audioRun = 0;
    // The cast gives both list elements the same type; a bare nullptr beside a DecoPlayer pointer
    // would not compile in this loop.
    for (DecoPlayer *target : {player, static_cast<DecoPlayer *>(nullptr)}) {
        deco::audio_drift_step(&deco::g_library.audio, target);
        EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 0);
        EXPECT_EQ(deco::g_library.audio.audioRun, 0);
    }
}

}  // namespace
}  // namespace deco_test
