// Channels whose audio is observed at the wave-out devices: the sound output
// is replaced by the layer's recorder, and the pacing thread is held so that
// each test runs the pacing steps itself.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wave_out_test_hook.h"
#include "support/library.h"

namespace deco_test {

constexpr int kFrameBytes = 640;
constexpr int kWaveBufferBytes = 6400;

// A 640-byte frame whose samples tell it apart: tag * 1000 + sample number.
std::vector<std::uint8_t> tagged_frame(int tag);
// The 6400 bytes of ten tagged frames in a row.
std::vector<std::uint8_t> tagged_buffer(const std::vector<int> &tags);

class AudioTest : public LibraryTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens a channel (176 x 144) and returns its record.
    DecoPlayer *open_channel(int frameRate = 25, int bufNum = 50);
    void put_frames(DecoPlayer *player, int firstTag, int count);
    std::vector<deco::WaveCall> calls_of_kind(deco::WaveCallKind kind);
};

}  // namespace deco_test
