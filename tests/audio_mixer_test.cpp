// The software mixer behind the wave-out devices, pulled sample by sample.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "core/library.h"
#include "audio/wave_ring.h"
#include "platform/wave_out.h"
#include "support/audio_fixture.h"

namespace deco_test {
namespace {


class AudioMixer : public AudioTest {
protected:
    // Brings all 20 devices to full volume and silence, so that a test hears only what it writes
    // itself.
    void SetUp() override {
        AudioTest::SetUp();
        Deco_SetVolume(0xFFFF);
        for (int k = 0; k < 20; ++k) deco::wave_device_reset(deco::g_library.audio.waveRing.devices[k]);
        render(6400);  // whatever sounded before is gone
    }
    void TearDown() override {
        for (int k = 0; k < 20; ++k) deco::wave_device_reset(deco::g_library.audio.waveRing.devices[k]);
        // The volume test ends with device 0 at volume 0, so full volume is put back for whatever
        // runs next.
        Deco_SetVolume(0xFFFF);
        AudioTest::TearDown();
    }

    // Buffer k filled with one sample value, then handed to device k.
    static void sound(int k, std::int16_t value) {
        // Samples are stored low byte first. The bytes go straight into the ring buffer and on to
        // the device, past the fill index and the pacing thread, so a test picks the device and
        // the moment itself.
        for (int i = 0; i < kWaveBufferBytes / 2; ++i) {
            deco::g_library.audio.waveRing.buffers[k][2 * i] = std::uint8_t(std::uint16_t(value) & 0xFF);
            deco::g_library.audio.waveRing.buffers[k][2 * i + 1] = std::uint8_t(std::uint16_t(value) >> 8);
        }
        ASSERT_EQ(deco::wave_device_write(deco::g_library.audio.waveRing.devices[k], &deco::g_library.audio.waveRing.headers[k], 32), 0);
    }
    // Pulls the next count samples from the mixer, so successive calls continue where the last one
    // stopped. The vector starts at -1 so that a sample the mixer leaves unwritten is not mistaken
    // for silence.
    static std::vector<std::int16_t> render(int count) {
        std::vector<std::int16_t> out(std::size_t(count), -1);
        deco::wave_test_render(out.data(), count);
        return out;
    }
    static bool all_equal(const std::vector<std::int16_t> &samples, std::int16_t value) {
        return std::all_of(samples.begin(), samples.end(), [value](auto s) { return s == value; });
    }
};

TEST_F(AudioMixer, BufferSoundsFromItsWriteForItsLength) {
    EXPECT_TRUE(all_equal(render(100), 0));
    // The ramp runs from -11000 to 11393, with a different value for each sample, so a shift by
    // even one sample shows. Sample 0 is 0xD508 and is stored as 0x08, 0xD5.
    for (int i = 0; i < 3200; ++i) {
        const auto s = std::uint16_t(i * 7 - 11000);
        deco::g_library.audio.waveRing.buffers[4][2 * i] = std::uint8_t(s & 0xFF);
        deco::g_library.audio.waveRing.buffers[4][2 * i + 1] = std::uint8_t(s >> 8);
    }
    ASSERT_EQ(deco::wave_device_write(deco::g_library.audio.waveRing.devices[4], &deco::g_library.audio.waveRing.headers[4], 32), 0);
    // Refilling the ring buffer does not change what already sounds.
    deco::g_library.audio.waveRing.buffers[4][0] = 0x55;
    // The changed byte would turn sample 0 from -11000 into -10923, so the loop also proves that
    // the write took a copy. The 100 samples beyond the buffer's 3200 must be silent.
    const auto out = render(3300);
    for (int i = 0; i < 3200; ++i) ASSERT_EQ(out[std::size_t(i)], std::int16_t(i * 7 - 11000)) << i;
    EXPECT_TRUE(all_equal({out.begin() + 3200, out.end()}, 0));
}

TEST_F(AudioMixer, DevicesMixAndSaturate) {
    struct Case {
        std::int16_t a, b, mixed;
    };
    // The sum is limited to the 16-bit range: 30000 + 10000 = 40000 becomes 32767 instead of
    // wrapping round. -32768 + 32767 = -1 fits and passes unchanged.
    for (const Case c : {Case{1000, -250, 750}, Case{30000, 10000, 32767},
                         Case{-30000, -10000, -32768}, Case{-32768, 32767, -1}}) {
        SCOPED_TRACE(c.a);
        sound(2, c.a);
        sound(11, c.b);
        // Pulling all 3200 samples uses up both buffers, so the next case starts from silence.
        EXPECT_TRUE(all_equal(render(3200), c.mixed));
    }
}

TEST_F(AudioMixer, VolumeIsTheMeanOfBothSides) {
    struct Case {
        std::uint32_t volume;
        std::int16_t sample, out;
    };
    // For 0x0000FFFF the mean of the halves is 32767, and 1000 * 32767 / 65535 = 499.99 is cut to
    // 499. The negative case gives -499 and not -500, so the cut goes toward zero.
    for (const Case c : {Case{0xFFFFFFFF, 1000, 1000}, Case{0x0000FFFF, 1000, 499},
                         Case{0xFFFF0000, -1000, -499}, Case{0x80008000, 20000, 10000},
                         Case{0, 32767, 0}}) {
        SCOPED_TRACE(c.volume);
        sound(0, c.sample);
        // The volume is set after the buffer was handed over, so it must act on sound already
        // started, not only on later writes.
        ASSERT_EQ(deco::wave_device_set_volume(deco::g_library.audio.waveRing.devices[0], c.volume), 0);
        EXPECT_TRUE(all_equal(render(3200), c.out));
    }
}

TEST_F(AudioMixer, ResetStopsAtOnce) {
    sound(7, 1234);
    EXPECT_TRUE(all_equal(render(1000), 1234));
    Deco_StopAudio(-1);  // a bad channel resets nothing
    EXPECT_TRUE(all_equal(render(10), 1234));
    // The stop must come from a channel that is playing, because stopping an idle one resets no
    // device. Starting the channel leaves the devices alone, so the silence below is the work of
    // the stop.
    DecoPlayer *player = open_channel();
    Deco_PlayAudio(player->slot);
    Deco_StopAudio(player->slot);
    // 1010 of the 3200 samples have been pulled; 2200 more cover the 2190 that would still sound
    // without the reset.
    EXPECT_TRUE(all_equal(render(2200), 0));
}

TEST_F(AudioMixer, UnpreparedHeaderOrNoDeviceIsRefused) {
    // Works on a copy, so the ring's own header keeps its flags and length.
    deco::WaveHeader header = deco::g_library.audio.waveRing.headers[3];
    header.dwFlags = 1;
    EXPECT_NE(deco::wave_device_write(deco::g_library.audio.waveRing.devices[3], &header, 32), 0);
    header.dwFlags = 1 | deco::kWaveHeaderPrepared;
    // One 16-bit sample more than the 6400 bytes of a wave buffer. The prepared flag is back, so
    // only the length can cause the refusal.
    header.dwBufferLength = 6402;
    EXPECT_NE(deco::wave_device_write(deco::g_library.audio.waveRing.devices[3], &header, 32), 0);
    EXPECT_NE(deco::wave_device_write(nullptr, &deco::g_library.audio.waveRing.headers[3], 32), 0);
    EXPECT_NE(deco::wave_device_reset(nullptr), 0);
    EXPECT_TRUE(all_equal(render(100), 0));
}

}  // namespace
}  // namespace deco_test

namespace deco_test {
namespace {

// A sound output that stalls in its first write until released.
struct StallingOutput {
    // Guards both flags, which the mixer thread and the test thread share.
    std::mutex lock;
    // Serves both directions: the output announces that it has stalled, and the test announces the
    // release.
    std::condition_variable changed;
    bool stalled = false;
    bool released = false;
};
StallingOutput g_stalling;

// The handle must not be null, since a null from open means that there is no sound output.
void *stalling_open() { return &g_stalling; }
bool stalling_write(void *, const std::int16_t *, int) {
    std::unique_lock lock(g_stalling.lock);
    g_stalling.stalled = true;
    g_stalling.changed.notify_all();
    // The predicate handles a release that came before the wait and wakeups without cause. As
    // released stays true, later writes return at once.
    g_stalling.changed.wait(lock, [] { return g_stalling.released; });
    return true;
}
void stalling_close(void *) {}
constexpr deco::WaveSink kStallingSink = {stalling_open, stalling_write, stalling_close};

// Holds the mixer thread inside the output's write and checks that the device calls still finish.
// The library is cleared first, so the device opened here is the one that starts the mixer with
// the stalling sink.
TEST(AudioOutput, DeviceCallsNeverWaitForTheSoundOutput) {
    Deco_Clear();
    deco::wave_test_use_recorder(false);
    deco::wave_test_use_sink(&kStallingSink);
    deco::WaveFormat format{deco::kWaveFormatPcm, 1, 8000, 16000, 2, 16, 0};
    deco::WaveDevice device = nullptr;
    ASSERT_EQ(deco::wave_device_open(&device, &format, 0), 0);
    EXPECT_TRUE(deco::wave_test_mixer_running());
    {
        std::unique_lock lock(g_stalling.lock);
        // Without this wait the device calls could finish before the mixer reaches the output, and
        // the test would prove nothing.
        g_stalling.changed.wait(lock, [] { return g_stalling.stalled; });
    }
    // The mixer thread is stuck in the output; the device calls still return.
    std::vector<std::uint8_t> bytes(6400, 0x10);
    deco::WaveHeader header{};
    header.lpData = reinterpret_cast<char *>(bytes.data());
    header.dwBufferLength = 6400;
    // The calls run on a thread of their own, so a blocked call shows as a timeout after 5
    // seconds. Prepare must precede write, which refuses an unprepared header, and reset stops the
    // sound before the header is unprepared.
    auto calls = std::async(std::launch::async, [&] {
        deco::wave_device_prepare(device, &header, 32);
        deco::wave_device_write(device, &header, 32);
        deco::wave_device_set_volume(device, 0x80008000);
        deco::wave_device_reset(device);
        return deco::wave_device_unprepare(device, &header, 32);
    });
    // EXPECT rather than ASSERT, because the test must go on to release the output. Leaving here
    // would block in the destructor of the future if a call were stuck.
    EXPECT_EQ(calls.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    {
        // Setting the flag under the lock keeps the release from falling between the writer's
        // check and its sleep, where the notification would be lost.
        std::lock_guard lock(g_stalling.lock);
        g_stalling.released = true;
    }
    g_stalling.changed.notify_all();
    EXPECT_EQ(calls.get(), 0);
    // Closing the only open device ends the mixer thread, so this has to follow the release of the
    // output.
    EXPECT_EQ(deco::wave_device_close(device), 0);
    EXPECT_FALSE(deco::wave_test_mixer_running());
    deco::wave_test_use_sink(nullptr);
    deco::wave_test_use_recorder(true);
}

}  // namespace
}  // namespace deco_test
