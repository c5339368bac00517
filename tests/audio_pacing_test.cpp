// The pacing thread itself, with its 400 ms ticks, and the threads of the
// audio path running at once.
#include <chrono>
#include <thread>

#include "core/library.h"
#include "audio/drift_control.h"
#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"
#include "support/audio_fixture.h"

namespace deco_test {
namespace {

using deco::WaveCallKind;
using Clock = std::chrono::steady_clock;

using AudioPacing = AudioTest;

// Waits, up to a limit far beyond the 400 ms tick, for `count` writes.
std::vector<deco::WaveCall> wait_for_writes(std::size_t count) {
    std::vector<deco::WaveCall> writes;
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (writes.size() < count && Clock::now() < limit) {
        for (auto &call : deco::wave_test_take_calls())
            if (call.kind == WaveCallKind::Write) writes.push_back(std::move(call));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return writes;
}

TEST_F(AudioPacing, WritesOneBufferPerTickInOrder) {
    DecoPlayer *player = open_channel();
    Deco_PlayAudio(player->slot);
    put_frames(player, 0, 30);
    deco::pacing_hold_for_test(&deco::g_library.audio, false);
    const auto writes = wait_for_writes(3);
    ASSERT_EQ(writes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(writes[k].device, k);
        EXPECT_EQ(writes[k].bytes[0], tagged_frame(10 * k)[0]);
    }
    // Three buffers need at least two ticks after the first.
    EXPECT_GE(writes[2].microseconds - writes[0].microseconds, 600000);
    EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 3);
}

TEST_F(AudioPacing, DriftStepRestartsWritingAtTheBufferItKeeps) {
    DecoPlayer *player = open_channel(25, 50);
    Deco_PlayAudio(player->slot);
    deco::g_library.audio.audioRun = 0;
    put_frames(player, 0, 20);
    deco::pacing_hold_for_test(&deco::g_library.audio, false);
    // Lag 0 against two waiting buffers: the step skips one and wakes the
    // thread, which goes on with buffer 1.
    deco::audio_drift_step(&deco::g_library.audio, player);
    const auto writes = wait_for_writes(1);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].device, 1);
}

// Fill, drift and pacing steps and the host's volume calls on their own
// threads: every index stays in range and nothing is torn.
TEST_F(AudioPacing, FillDriftAndPacingRunTogether) {
    DecoPlayer *player = open_channel(25, 50);
    Deco_PlayAudio(player->slot);
    deco::pacing_hold_for_test(&deco::g_library.audio, false);
    std::atomic<bool> done{false};
    std::atomic<int> outOfRange{0};
    const auto check = [&] {
        const int fill = deco::g_library.audio.waveRing.fillIndex;
        const int play = deco::g_library.audio.waveRing.playIndex;
        if (fill < 0 || fill > 19 || play < 0 || play > 19) ++outOfRange;
    };
    std::thread filler([&] {
        const auto frame = tagged_frame(1);
        while (!done) {
            deco::wave_put_frame(&deco::g_library.audio.waveRing, player, frame.data());
            check();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread drifter([&] {
        int turn = 0;
        while (!done) {
            player->ringWrite = turn++ % 50;  // this test owns the ring indices
            deco::audio_drift_step(&deco::g_library.audio, player);
            check();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread volume([&] {
        while (!done) {
            Deco_SetVolume(0xFFFF);
            deco::pacing_step_for_test(&deco::g_library.audio);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    done = true;
    filler.join();
    drifter.join();
    volume.join();
    EXPECT_EQ(outOfRange, 0);
    EXPECT_FALSE(wait_for_writes(1).empty());
}

}  // namespace
}  // namespace deco_test
