// A channel's audio through ALSA: the default PCM is ALSA's file plugin over
// the null PCM, so every sample the mixer hands to ALSA lands in a raw file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/library.h"
#include "audio/wave_ring.h"
#include "deco/deco.h"
#include "platform/wave_out_test_hook.h"
#include "support/bit_writer.h"
#include "support/unit_writer.h"

// The stream intake may not be part of the library yet.
#pragma weak Deco_PutStreamData

namespace deco_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBufferSamples = 3200;
// Joints between buffers may shift by a mixer chunk; inside, samples are exact.
constexpr int kJoint = 160;

class AlsaOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("deco-alsa-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        output_ = dir_ / "out.raw";
        const fs::path config = dir_ / "asound.conf";
        std::ofstream(config) << "pcm.!default {\n  type file\n  slave.pcm { type null }\n"
                              << "  file \"" << output_.string() << "\"\n  format \"raw\"\n}\n";
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::vector<std::int16_t> recorded() {
        std::ifstream in(output_, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
        return samples;
    }

    // Waits until the last sample but a joint of buffer `buffers` - 1 has
    // reached the file, so a busy machine only makes the test slower.
    static void wait_until_played(int buffers) {
        const std::int16_t last = pattern(buffers - 1, kBufferSamples - kJoint - 1);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        for (;;) {
            const auto samples = recorded();
            if (std::find(samples.begin(), samples.end(), last) != samples.end()) return;
            ASSERT_LT(Clock::now(), deadline) << "buffer " << buffers - 1 << " never played";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Buffer b's sample i; never 0, so silence is told apart.
    static std::int16_t pattern(int b, int i) { return std::int16_t(1 + b * kBufferSamples + i); }
    static std::vector<std::uint8_t> pattern_frame(int frame) {
        std::vector<std::uint8_t> bytes(640);
        for (int i = 0; i < 320; ++i) {
            const auto s = std::uint16_t(pattern(frame / 10, (frame % 10) * 320 + i));
            bytes[2 * i] = std::uint8_t(s & 0xFF);
            bytes[2 * i + 1] = std::uint8_t(s >> 8);
        }
        return bytes;
    }

    // The file holds silence, then the buffers in order 400 ms apart, then
    // silence again.
    static void expect_buffers_in_order(int buffers) {
        const auto samples = recorded();
        std::vector<std::size_t> starts;
        for (int b = 0; b < buffers; ++b) {
            std::size_t at = 0;
            while (at < samples.size() && samples[at] != pattern(b, kJoint)) ++at;
            ASSERT_LT(at, samples.size()) << "buffer " << b << " missing";
            starts.push_back(at - kJoint);
            ASSERT_LE(at - kJoint + kBufferSamples - kJoint, samples.size());
            for (int i = kJoint; i < kBufferSamples - kJoint; ++i)
                ASSERT_EQ(samples[at - kJoint + std::size_t(i)], pattern(b, i)) << b << ":" << i;
        }
        for (std::size_t i = 0; i < starts[0]; ++i) ASSERT_EQ(samples[i], 0) << i;
        for (std::size_t b = 1; b < starts.size(); ++b) {
            EXPECT_GE(starts[b] - starts[b - 1], std::size_t(kBufferSamples - kJoint));
            EXPECT_LE(starts[b] - starts[b - 1], std::size_t(kBufferSamples + kJoint));
        }
        const std::size_t end = starts.back() + kBufferSamples + kJoint;
        for (std::size_t i = end; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
    }

    static fs::path dir_;
    static fs::path output_;
};

fs::path AlsaOutput::dir_;
fs::path AlsaOutput::output_;

int thread_count() {
    return int(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(AlsaOutput, FramesPlayInOrderAtTheSampleRate) {
    // A sanitizer may start a thread of its own with the first thread.
    std::thread([] {}).join();
    const int before = thread_count();
    ASSERT_EQ(Deco_Init(), 0);
    const auto started = Clock::now();
    ASSERT_TRUE(deco::wave_test_mixer_running());
    const int channel = Deco_CreatePlayer(176, 144, 25, 0, 0);
    ASSERT_GE(channel, 0);
    ASSERT_EQ(Deco_PlayAudio(channel), 0);
    for (int frame = 0; frame < 30; ++frame)
        deco::wave_put_frame(&deco::g_library.audio.waveRing, Deco_GetParam(channel), pattern_frame(frame).data());
    // Three ticks hand the buffers over; the last one sounds 400 ms more.
    std::this_thread::sleep_for(std::chrono::milliseconds(2400));
    wait_until_played(3);
    Deco_DeletePlayer(channel);
    EXPECT_EQ(Deco_Clear(), 0);  // every device closed
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_FALSE(deco::wave_test_mixer_running());
    EXPECT_EQ(thread_count(), before);

    expect_buffers_in_order(3);
    // The mixer keeps time by itself: the null PCM would take any amount.
    const double rate = double(recorded().size()) / seconds;
    EXPECT_GT(rate, 8000 * 0.8);
    EXPECT_LT(rate, 8000 * 1.2);
}

TEST_F(AlsaOutput, PcmFramesOfStreamUnitsPlay) {
    if (!&Deco_PutStreamData) GTEST_SKIP() << "no stream intake in this build";
    ASSERT_EQ(Deco_Init(), 0);
    const int channel = Deco_CreatePlayer(16, 16, 25, 0, 0);
    ASSERT_GE(channel, 0);
    ASSERT_EQ(Deco_PlayAudio(channel), 0);
    for (int unit = 0; unit < 2; ++unit) {
        // One inter picture of one macroblock that is not coded, then a
        // trailer of 15 PCM frames.
        BitWriter w;
        PictureHeader header;
        header.inter = 1;
        write_picture_start(w, header);
        w.code("1");
        w.byte(0x80 + 15);
        for (int frame = 15 * unit; frame < 15 * unit + 15; ++frame)
            for (std::uint8_t byte : pattern_frame(frame)) w.byte(byte);
        const auto &bytes = w.bytes();
        ASSERT_EQ(Deco_PutStreamData(channel, bytes.data(), std::int32_t(bytes.size())), 0);
    }
    wait_until_played(3);
    Deco_DeletePlayer(channel);
    Deco_Clear();
    expect_buffers_in_order(3);
}

}  // namespace
}  // namespace deco_test
