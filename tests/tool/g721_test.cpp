// The import's G.721 coder: its decoder half against known outputs, the
// encoder against its own decoder, the library's frame decoders and SoX's
// G.721 decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/adpcm_decoder.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "g721.h"

namespace {

// Each byte holds two codes, the low nibble being the earlier sample, so 160 bytes give 320
// samples. The state is the caller's and carries on into the next frame.
std::vector<std::int16_t> decode_frame(dtool::G721State &s, const std::vector<std::uint8_t> &frame) {
    std::vector<std::int16_t> out;
    for (std::uint8_t byte : frame) {
        out.push_back(dtool::g721_decode(s, byte & 15));
        out.push_back(dtool::g721_decode(s, byte >> 4));
    }
    return out;
}

// Each case starts from a fresh reset state and checks only the leading samples it lists.
TEST(G721Decoder, KnownFramesFromReset) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> frame;
        std::vector<std::int16_t> first;
    };
    std::vector<std::uint8_t> ramp(160);
    for (int i = 0; i < 160; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // One code of 1 among zeros shows the nibble order: 0x01 puts the 8 in sample 0, while 0x10
    // puts it in sample 1.
    std::vector<std::uint8_t> lowFirst(160, 0), highFirst(160, 0);
    lowFirst[0] = 0x01;
    highFirst[0] = 0x10;
    const Case cases[] = {
        {"zeros", std::vector<std::uint8_t>(160, 0), {0, 0, 0, 0}},
        {"negative zeros", std::vector<std::uint8_t>(160, 0xFF), {0, 0, 0, 0}},
        {"low nibble first", lowFirst, {8, 0, 0, 0}},
        {"high nibble second", highFirst, {0, 8, 0, 0}},
        {"ones", std::vector<std::uint8_t>(160, 0x11), {8, 8, 8, 8}},
        {"ramp", ramp, {0, 0, 8, 0, 16, 0, 24, 0, 36, 0, 52, 4, 84, 8, 168, 28}},
        {"large codes saturate", std::vector<std::uint8_t>(160, 0x77),
         {88, 104, 128, 192, 260, 416, 640, 1128, 2244, 5008, 14620, 32767}},
        {"alternating", std::vector<std::uint8_t>(160, 0x70), {0, 88, 0, 100, 0, 124}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dtool::G721State s = dtool::g721_reset_state();
        std::vector<std::int16_t> out = decode_frame(s, c.frame);
        ASSERT_EQ(out.size(), 320u);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(out[i], c.first[i]) << "sample " << i;
    }
    dtool::G721State s = dtool::g721_reset_state();
    // Repeating code 1 starts at 8 and has grown to 988 by the end of the frame, which checks the
    // adaptation far beyond the listed first samples.
    std::vector<std::int16_t> ones = decode_frame(s, std::vector<std::uint8_t>(160, 0x11));
    EXPECT_EQ(ones[318], 988);
    EXPECT_EQ(ones[319], 988);
    // The state carries on: the ramp decoded twice gives other samples.
    s = dtool::g721_reset_state();
    // Decoded only to move the state on; the samples are dropped. From reset the ramp begins 0, 0,
    // 8, but after this pass it begins at the two limits of 16 bits.
    decode_frame(s, ramp);
    std::vector<std::int16_t> again = decode_frame(s, ramp);
    EXPECT_EQ(again[0], -32768);  // saturated, not wrapped
    EXPECT_EQ(again[1], 32767);
    EXPECT_EQ(again[2], -26192);
    EXPECT_EQ(again[3], -7296);
}

// Speech-like test signal: two drifting tones and noise, 5 seconds.
std::vector<std::int16_t> test_signal(std::size_t n, double amplitude) {
    // The fixed seed repeats the same signal on every run with one standard library. The normal
    // distribution's algorithm is left to the library, so exact samples may differ between
    // libraries, and tests should not pin them.
    std::mt19937 random(1234);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / 8000.0;
        // The loudness swings between 0.2 and 1.0 three times a second, so the coder has to adapt
        // its step size both up and down.
        double envelope = 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
        // The phase grows with the square of t, so the first tone's frequency is 300 + 200t: it
        // starts at 300 Hz and reaches 1300 Hz after 5 seconds.
        double v = envelope * (0.5 * std::sin(2 * M_PI * (300 + 100 * t) * t) + 0.3 * std::sin(2 * M_PI * 1100 * t)) +
                   noise(random);
        // The tones peak at no more than 0.8 of the amplitude, 9600 for 12000, which leaves ample
        // room for the noise before the 16-bit limit.
        s[i] = static_cast<std::int16_t>(std::lround(amplitude * v));
    }
    return s;
}

// The loop runs over the reference, so test must hold at least as many samples.
double snr_db(const std::vector<std::int16_t> &reference, const std::vector<std::int16_t> &test) {
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        double r = reference[i], d = r - test[i];
        signal += r * r;
        error += d * d;
    }
    // An exact match would divide by zero, so a tiny error takes its place and gives a very high
    // figure.
    return 10 * std::log10(signal / (error > 0 ? error : 1e-9));
}

// Both vectors grow together, 160 bytes for every 320 samples.
struct Coded {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> tracked;  // what the encoder expects the decoder to give
};

// One state runs through all frames, so a decoder must also start from reset and take the frames
// in order. Samples after the last whole frame are dropped; the tests pass multiples of 320, such
// as 40000 for 125 frames.
Coded encode(const std::vector<std::int16_t> &signal) {
    Coded c;
    dtool::G721State s = dtool::g721_reset_state();
    for (std::size_t f = 0; f + 320 <= signal.size(); f += 320) {
        std::uint8_t frame[160];
        std::int16_t decoded[320];
        dtool::g721_encode_frame(s, &signal[f], frame, decoded);
        c.bytes.insert(c.bytes.end(), frame, frame + 160);
        c.tracked.insert(c.tracked.end(), decoded, decoded + 320);
    }
    return c;
}

// The decoder has its own state and sees only the bytes, so any drift from the encoder's internal
// reconstruction shows up as a mismatch.
TEST(G721Encoder, TracksTheDecoderExactlyAndReachesG721Quality) {
    std::vector<std::int16_t> signal = test_signal(40000, 12000);
    Coded c = encode(signal);
    dtool::G721State s = dtool::g721_reset_state();
    std::vector<std::int16_t> decoded;
    for (std::size_t f = 0; f < c.bytes.size(); f += 160) {
        std::vector<std::int16_t> out =
            decode_frame(s, std::vector<std::uint8_t>(c.bytes.begin() + static_cast<std::ptrdiff_t>(f),
                                                      c.bytes.begin() + static_cast<std::ptrdiff_t>(f + 160)));
        decoded.insert(decoded.end(), out.begin(), out.end());
    }
    // Stops the test on a mismatch, so the quality figure is only taken from samples both halves
    // agree on.
    ASSERT_EQ(decoded, c.tracked);
    double snr = snr_db(signal, decoded);
    std::printf("G.721 SNR on the test signal: %.2f dB\n", snr);
    EXPECT_GT(snr, 20.0);
}

// What the import writes is what a channel plays: the library's frame
// decoders, the plain one and the one chosen for this processor, give the
// encoder's own reconstruction sample for sample.
TEST(G721Encoder, LibraryFrameDecodersGiveTheEncodersReconstruction) {
    const std::vector<std::int16_t> signal = test_signal(32000, 9000);
    const Coded c = encode(signal);
    std::vector<deco::AdpcmFrameFn> kernels = {deco::adpcm_frame_c};
    // When no SIMD kernel is returned, the test runs with the C one alone.
    if (deco::AdpcmFrameFn simd = deco::adpcm_frame_simd(check_cpu_features())) kernels.push_back(simd);
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "C" : "SIMD");
        // Each kernel starts from its own reset state, as the encoder did; a state left over from
        // the previous kernel would change the samples.
        deco::AdpcmState state;
        deco::adpcm_reset(&state);
        std::vector<std::int16_t> decoded;
        for (std::size_t f = 0; f < c.bytes.size(); f += 160) {
            std::uint8_t pcm[640];
            deco::adpcm_decode_frame(&state, c.bytes.data() + f, pcm, kernels[k]);
            // The frame decoder writes bytes, low one first: 0x18 then 0xFC joins to 0xFC18, which
            // is -1000 as a signed sample.
            for (int i = 0; i < 320; ++i) decoded.push_back(std::int16_t(pcm[2 * i] | (pcm[2 * i + 1] << 8)));
        }
        EXPECT_EQ(decoded, c.tracked);
    }
}

// Writes the most significant byte first, as the .au header needs: 8000 becomes 00 00 1F 40 in
// hexadecimal.
void put_be32(std::FILE *f, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

// SoX serves as an independent decoder: the coded bytes go out behind an .au header and come back
// as raw samples.
TEST(G721Encoder, SoxDecodesTheSameSamples) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    std::vector<std::int16_t> signal = test_signal(16000, 6000);
    Coded c = encode(signal);
    // The process id keeps test processes running side by side from overwriting each other's
    // files.
    std::string base = testing::TempDir() + "deco_g721_" + std::to_string(::getpid());
    std::string au = base + ".au", raw = base + ".raw";
    std::FILE *f = std::fopen(au.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(".snd", 1, 4, f);
    // Offset of the audio data: the magic and five 32-bit fields fill exactly 24 bytes.
    put_be32(f, 24);
    put_be32(f, static_cast<std::uint32_t>(c.bytes.size()));
    put_be32(f, 23);  // G.721 4-bit ADPCM
    put_be32(f, 8000);
    put_be32(f, 1);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    // The output is forced to signed 16-bit little-endian without a header, so on a little-endian
    // host it can be read straight into the sample vector.
    std::string command = "sox '" + au + "' -t raw -e signed-integer -b 16 -L '" + raw + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::int16_t> sox(c.tracked.size());
    f = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::size_t got = std::fread(sox.data(), 2, sox.size(), f);
    std::fclose(f);
    // Both files go before the comparisons, so differing samples leave nothing behind.
    std::remove(au.c_str());
    std::remove(raw.c_str());
    ASSERT_EQ(got, sox.size());
    EXPECT_EQ(sox, c.tracked);
}

}  // namespace
