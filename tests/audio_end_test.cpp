// The end of the library as the wave-out devices see it: Deco_Clear waits
// while a buffer still sounds and not otherwise, and a sound device that
// never opened is no failure.
#include <atomic>
#include <chrono>
#include <thread>

#include "audio/pacing_thread.h"
#include "core/library.h"
#include "support/audio_fixture.h"

namespace deco_test {
namespace {

using deco::WaveCallKind;

using AudioEnd = AudioTest;

constexpr int kDevices = 20;
constexpr int kBufferSamples = kWaveBufferBytes / 2;

// Puts one whole wave buffer on a new channel and hands it to device 0.
void sound_one_buffer(DecoPlayer *player) {
    ASSERT_EQ(Deco_PlayAudio(player->slot), 0);
    for (int tag = 0; tag < 10; ++tag) deco::wave_put_frame(&deco::g_library.audio.waveRing, player, tagged_frame(tag).data());
    deco::pacing_step_for_test(&deco::g_library.audio);
}

int count_of_kind(const std::vector<deco::WaveCall> &calls, WaveCallKind kind) {
    int count = 0;
    for (const deco::WaveCall &call : calls) count += call.kind == kind;
    return count;
}

// Nothing sounds: the end asks each device once and goes on at once.
TEST_F(AudioEnd, ClearWithNothingSoundingAsksEachDeviceOnce) {
    struct Case {
        const char *name;
        bool written, stopped;
    };
    for (const Case c : {Case{"nothing written", false, false}, Case{"written, then stopped", true, true}}) {
        SCOPED_TRACE(c.name);
        DecoPlayer *player = open_channel();
        if (c.written) sound_one_buffer(player);
        if (c.stopped) {
            ASSERT_EQ(Deco_StopAudio(player->slot), 0);
        }
        deco::wave_test_take_calls();
        EXPECT_EQ(Deco_Clear(), 0);
        EXPECT_EQ(count_of_kind(deco::wave_test_take_calls(), WaveCallKind::Sounding), kDevices);
        ASSERT_EQ(Deco_Init(), 0);
        deco::pacing_hold_for_test(&deco::g_library.audio, true);
    }
}

// A buffer still sounds: the end waits until the output has played it to
// its end before it resets and closes the devices.
TEST_F(AudioEnd, ClearLetsTheLastBufferSoundToItsEnd) {
    sound_one_buffer(open_channel());
    ASSERT_EQ(count_of_kind(deco::wave_test_take_calls(), WaveCallKind::Write), 1);
    // The output, pulling 20 ms of sound at a time.
    std::atomic<bool> ended{false};
    std::atomic<int> played{0};
    std::thread output([&] {
        std::int16_t chunk[160];
        while (!ended.load()) {
            deco::wave_test_render(chunk, 160);
            played += 160;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(Deco_Clear(), 0);
    const int playedAtEnd = played.load();
    ended = true;
    output.join();
    EXPECT_GE(playedAtEnd, kBufferSamples);
    const auto calls = deco::wave_test_take_calls();
    EXPECT_GT(count_of_kind(calls, WaveCallKind::Sounding), kDevices);
    EXPECT_EQ(count_of_kind(calls, WaveCallKind::Reset), kDevices);
    ASSERT_EQ(Deco_Init(), 0);
}

// Without a sound output no device opens; the library runs silent and its
// end reports no failure.
TEST(AudioEndWithoutSound, ClearReportsNoFailure) {
    static const deco::WaveSink kNoOutput{[]() -> void * { return nullptr; },
                                          [](void *, const std::int16_t *, int) { return true; }, [](void *) {}};
    Deco_Clear();
    deco::wave_test_use_recorder(false);
    deco::wave_test_use_sink(&kNoOutput);
    ASSERT_EQ(Deco_Init(), 0);
    const int channel = Deco_CreatePlayer(176, 144, 25, 2, 1);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(Deco_PlayAudio(channel), 0);
    EXPECT_EQ(Deco_Clear(), 0);
    // Back to the recorder, as the other audio tests of this program expect.
    deco::wave_test_use_sink(nullptr);
    deco::wave_test_use_recorder(true);
}

}  // namespace
}  // namespace deco_test
