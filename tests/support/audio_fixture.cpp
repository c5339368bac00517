/*
 * Puts the recorder in place of the sound output and gives each test a held pacing thread, an
 * empty wave ring and no leftover calls. Tagged frames go in through put_frames, and what reached
 * the devices is read back with calls_of_kind.
 */
#include "support/audio_fixture.h"

#include "core/library.h"
#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"

namespace deco_test {

std::vector<std::uint8_t> tagged_frame(int tag) {
    std::vector<std::uint8_t> bytes(kFrameBytes);
    for (int i = 0; i < kFrameBytes / 2; ++i) {
        // Samples are stored low byte first: tag 2 starts with 2000, the bytes 0xD0 0x07. Up to
        // tag 32 they fit 16 signed bits.
        const auto sample = std::uint16_t(std::int16_t(tag * 1000 + i));
        bytes[2 * i] = std::uint8_t(sample & 0xFF);
        bytes[2 * i + 1] = std::uint8_t(sample >> 8);
    }
    return bytes;
}

std::vector<std::uint8_t> tagged_buffer(const std::vector<int> &tags) {
    std::vector<std::uint8_t> bytes;
    for (int tag : tags) {
        const auto frame = tagged_frame(tag);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

void AudioTest::SetUpTestSuite() {
    static bool recording = false;
    if (!recording) {
        // The devices are opened by Deco_Init, so the recorder goes in first.
        Deco_Clear();
        deco::wave_test_use_recorder(true);
        recording = true;
    }
    LibraryTest::SetUpTestSuite();
}

void AudioTest::SetUp() {
    // The thread is held before the shared audio state is reset, so that it does not work on that
    // state meanwhile.
    deco::pacing_hold_for_test(&deco::g_library.audio, true);
    deco::g_library.audio.audioRun = 0;
    deco::g_library.audio.waveRing.fillIndex = 0;
    deco::g_library.audio.waveRing.playIndex = 0;
    deco::wave_test_take_calls();
}

void AudioTest::TearDown() {
    // The base class cleans up while the pacing thread is still held; it is released last.
    LibraryTest::TearDown();
    deco::g_library.audio.audioRun = 0;
    deco::pacing_hold_for_test(&deco::g_library.audio, false);
}

DecoPlayer *AudioTest::open_channel(int frameRate, int bufNum) {
    const int index = Deco_CreatePlayer(176, 144, frameRate, bufNum, 0);
    EXPECT_GE(index, 0);
    // Null after a failed creation, since EXPECT_GE does not end the function.
    return index < 0 ? nullptr : Deco_GetParam(index);
}

void AudioTest::put_frames(DecoPlayer *player, int firstTag, int count) {
    for (int tag = firstTag; tag < firstTag + count; ++tag)
        deco::wave_put_frame(&deco::g_library.audio.waveRing, player, tagged_frame(tag).data());
}

std::vector<deco::WaveCall> AudioTest::calls_of_kind(deco::WaveCallKind kind) {
    std::vector<deco::WaveCall> matching;
    // Calls of other kinds are dropped here, not kept for a later query.
    for (auto &call : deco::wave_test_take_calls())
        if (call.kind == kind) matching.push_back(std::move(call));
    return matching;
}

}  // namespace deco_test
