// The import's WAV reader on WAV images made here: samples kept as they are
// or converted, the pictures' share kept and no more, a cut data chunk named
// by its byte, and the length placeholders of writers that cannot seek.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wav_input.h"

namespace {

// Least significant byte first, as RIFF files store their numbers.
void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads exactly four characters and writes no NUL, so shorter names need padding, as in "fmt ".
void put_tag(std::vector<std::uint8_t> &out, const char *tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

void put16(std::vector<std::uint8_t> &out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// 16-bit PCM; the data chunk declares dataLength and holds the samples.
std::vector<std::uint8_t> wav_image(int rate, int channels, const std::vector<std::int16_t> &samples,
                                    std::uint32_t dataLength) {
    std::vector<std::uint8_t> out;
    put_tag(out, "RIFF");
    // The RIFF length counts everything after its own field: 36 header bytes and the data. With a
    // declared length of 0xFFFFFFFF the unsigned sum wraps to 35.
    put32(out, 36 + dataLength);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    // Format 1 is plain PCM. The fields after it are channels, sample rate, bytes per second,
    // bytes per sample frame and bits per sample.
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    put_tag(out, "data");
    put32(out, dataLength);
    // Writes all samples given, whatever dataLength says, which lets a test declare more data than
    // is there. The samples start at byte 44.
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

// Neighbouring samples differ by 7, so a lost or shifted sample shows up in a comparison. The
// values start at -3000 and wrap within 16 bits on long ramps.
std::vector<std::int16_t> ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(i * 7 - 3000);
    return s;
}

// The image holds 10000 samples and 6000 are asked for, so the rest must be left out. Input that
// is already 8000 Hz mono leaves the conversion note empty.
TEST(WavInput, UnitFormSamplesAreKeptUnchangedUpToTheShareAskedFor) {
    const std::vector<std::int16_t> samples = ramp(10000);
    const std::vector<std::uint8_t> image = wav_image(8000, 1, samples, 20000);
    dtool::WavInput in;
    std::string error;
    ASSERT_TRUE(dtool::read_wav_8k_mono_memory(image.data(), image.size(), 6000, in, error)) << error;
    EXPECT_EQ(in.samples, std::vector<std::int16_t>(samples.begin(), samples.begin() + 6000));
    EXPECT_TRUE(in.conversion.empty());
    EXPECT_TRUE(in.damage.empty());
}

TEST(WavInput, OtherRatesAndChannelsAreConvertedBlockByBlock) {
    // 16 kHz stereo, two seconds: four thousand blocks' worth of resampling calls.
    const std::vector<std::uint8_t> image = wav_image(16000, 2, ramp(64000), 128000);
    dtool::WavInput in;
    std::string error;
    ASSERT_TRUE(dtool::read_wav_8k_mono_memory(image.data(), image.size(), 1000000, in, error)) << error;
    // 64000 values are 32000 stereo pairs, two seconds at 16 kHz, hence 16000 samples at 8 kHz.
    // The tolerance of 2 leaves room for rounding at the resampler's ends.
    EXPECT_NEAR(static_cast<double>(in.samples.size()), 16000.0, 2.0);
    EXPECT_EQ(in.conversion, "16000 Hz stereo converted to 8000 Hz mono");
}

// With 44 header bytes and 2000 data bytes the image ends at byte 2044, which is 1000 short of a
// declared 3000. The two placeholder lengths promise far more than is there, yet must not count as
// damage.
TEST(WavInput, ACutDataChunkIsNamedByTheByteWhereItEnds) {
    struct Case {
        const char *name;
        std::uint32_t declared;  // the data chunk's length; 2000 bytes are there
        const char *damage;      // empty: none
    };
    const Case cases[] = {
        {"whole", 2000, ""},
        {"cut", 3000, "byte 2044: the audio data ends there, 1000 bytes short of the 3000 its data chunk at byte 36"},
        {"streamed, 0xFFFFFFFF", 0xFFFFFFFF, ""},
        {"streamed, sox", 0x7FFFF000, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> image = wav_image(8000, 1, ramp(1000), c.declared);
        dtool::WavInput in;
        std::string error;
        ASSERT_TRUE(dtool::read_wav_8k_mono_memory(image.data(), image.size(), 100000, in, error)) << error;
        // The samples that are present are delivered in every case, the cut one included.
        EXPECT_EQ(in.samples.size(), 1000u);
        if (*c.damage) {
            // Searches for a part of the message only, so wording after it may vary.
            EXPECT_NE(in.damage.find(c.damage), std::string::npos) << in.damage;
        } else {
            EXPECT_EQ(in.damage, "");
        }
    }
}

// The WAV image itself is well formed; only its rate of 1 Hz leads to the refusal, and the message
// names that rate.
TEST(WavInput, RatesTheResamplerCannotReachAreRefused) {
    const std::vector<std::uint8_t> image = wav_image(1, 1, ramp(100), 200);
    dtool::WavInput in;
    std::string error;
    EXPECT_FALSE(dtool::read_wav_8k_mono_memory(image.data(), image.size(), 100000, in, error));
    EXPECT_EQ(error, "a sample rate of 1 Hz cannot be converted to 8000 Hz");
}

}  // namespace
