/*
 * Checks the ADPCM decoder on 160-byte frames, each giving 320 little-endian 16-bit samples. The
 * tests that decode through g_state reset it first, since each frame starts from the state the
 * last one left. Expected values are either fixed numbers or the result of decoding the same codes
 * one at a time into a separate state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "audio/adpcm_decoder.h"

namespace {

using Frame = std::array<std::uint8_t, 160>;
using Samples = std::array<std::int16_t, 320>;

Frame filled(std::uint8_t value) {
    Frame f;
    f.fill(value);
    return f;
}

// The state of the one channel these tests decode for.
deco::AdpcmState g_state;

void reset() { deco::adpcm_reset(&g_state); }

// Moves g_state on by one frame, so a caller that needs a known start resets first. Samples are
// joined low byte first: bytes 0x08, 0x00 give 8.
Samples decode(const Frame &frame) {
    std::uint8_t pcm[640];
    EXPECT_EQ(deco::adpcm_decode_frame(&g_state, frame.data(), pcm), 0);
    Samples s;
    for (int i = 0; i < 320; ++i)
        s[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    return s;
}

std::vector<std::int16_t> head(const Samples &s, std::size_t n) {
    return std::vector<std::int16_t>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

struct FrameCase {
    const char *name;
    Frame frame;
    std::vector<std::int16_t> expectedHead;
};

Frame first_byte(std::uint8_t value) {
    Frame f = filled(0);
    f[0] = value;
    return f;
}

// Low nibbles run through 0..15 while the high nibble steps once every 16 bytes, so all code
// values occur. Byte 1 holds codes 1 and 0, which become samples 2 and 3.
Frame counting() {
    Frame f;
    for (int i = 0; i < 160; ++i) f[i] = static_cast<std::uint8_t>(i);
    return f;
}

TEST(AdpcmDecoder, FramesDecodedFromReset) {
    // The zero cases compare all 320 samples; the others compare only as many as their expected
    // list holds.
    const std::vector<std::int16_t> zeros(320, 0);
    const FrameCase cases[] = {
        {"zero bytes", filled(0x00), zeros},
        {"negative zero codes", filled(0xFF), zeros},
        {"low nibble first", first_byte(0x01), {8, 0, 0, 0}},
        {"high nibble second", first_byte(0x10), {0, 8, 0, 0}},
        {"0x11", filled(0x11), {8, 8, 8, 8}},
        {"counting bytes", counting(), {0, 0, 8, 0, 16, 0, 24, 0, 36, 0, 52, 4, 84, 8, 168, 28}},
        // The twelfth sample's SR x 4 = 47280 saturates instead of wrapping.
        {"0x77", filled(0x77), {88, 104, 128, 192, 260, 416, 640, 1128, 2244, 5008, 14620, 32767}},
        {"0x70", filled(0x70), {0, 88, 0, 100, 0, 124}},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        EXPECT_EQ(head(decode(c.frame), c.expectedHead.size()), c.expectedHead);
    }
}

TEST(AdpcmDecoder, StateCarriesOverBetweenFrames) {
    reset();
    const Samples ones = decode(filled(0x11));
    EXPECT_EQ(ones[318], 988);
    EXPECT_EQ(ones[319], 988);

    reset();
    decode(counting());
    const Samples again = decode(counting());
    // The same frame decoded a second time starts at -32768 instead of 0, because the predictor
    // still holds what the first pass left.
    EXPECT_EQ(head(again, 4), (std::vector<std::int16_t>{-32768, 32767, -26192, -7296}));

    reset();
    const Samples fresh = decode(counting());
    EXPECT_EQ(head(fresh, 4), (std::vector<std::int16_t>{0, 0, 8, 0}));
}

TEST(AdpcmDecoder, FrameEqualsCodeByCodeDecodingAndWritesOnlyItsBytes) {
    std::mt19937 random(721);
    std::uniform_int_distribution<int> byte(0, 255);
    reset();
    // Stepped code by code beside g_state; both start from the reset state and must agree after 50
    // x 320 = 16000 codes.
    deco::AdpcmState state = deco::adpcm_initial_state();
    for (int frameIndex = 0; frameIndex < 50; ++frameIndex) {
        Frame f;
        for (auto &b : f) b = static_cast<std::uint8_t>(byte(random));
        // Two guard bytes on either side of the 640 output bytes: the samples fill out[2] to
        // out[641], so a write outside them changes a 0xA5.
        std::uint8_t out[644];
        std::memset(out, 0xA5, sizeof out);
        deco::adpcm_decode_frame(&g_state, f.data(), out + 2);
        ASSERT_EQ(out[0], 0xA5);
        ASSERT_EQ(out[1], 0xA5);
        ASSERT_EQ(out[642], 0xA5);
        ASSERT_EQ(out[643], 0xA5);
        for (int i = 0; i < 320; ++i) {
            // Even samples take the low nibble, odd ones the high: sample 3 is the high nibble of
            // byte 1.
            const int code = (f[i / 2] >> (4 * (i & 1))) & 15;
            const std::int16_t expected = deco::adpcm_decode_code(code, &state);
            const auto got = static_cast<std::int16_t>(out[2 + 2 * i] | (out[3 + 2 * i] << 8));
            ASSERT_EQ(got, expected) << "frame " << frameIndex << " sample " << i;
        }
    }
    EXPECT_TRUE(state == g_state);
}

TEST(AdpcmDecoder, DecodingInPlaceReadsTheCodesIntact) {
    const Frame f = counting();
    reset();
    const Samples expected = decode(f);

    reset();
    // Input and output share the buffer's start. Sample 0 covers bytes 0 and 1, which hold the
    // codes of samples 0 to 3, so a decoder that stored samples while still reading codes would
    // destroy its own input.
    std::uint8_t buffer[640] = {};
    std::memcpy(buffer, f.data(), f.size());
    deco::adpcm_decode_frame(&g_state, buffer, buffer);
    for (int i = 0; i < 320; ++i)
        ASSERT_EQ(static_cast<std::int16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8)), expected[i]);
}

// Each channel's state is its own: two threads decoding different frames
// into two states at once get what each would get alone.
TEST(AdpcmDecoder, StatesOnTwoThreadsStayApart) {
    constexpr int kFrames = 200;
    const Frame frames[2] = {counting(), filled(0x77)};
    deco::AdpcmState alone[2];
    for (int c = 0; c < 2; ++c) {
        alone[c] = deco::adpcm_initial_state();
        for (int n = 0; n < kFrames; ++n)
            for (int i = 0; i < 320; ++i)
                deco::adpcm_decode_code((frames[c][i / 2] >> (4 * (i & 1))) & 15, &alone[c]);
    }
    deco::AdpcmState together[2];
    auto worker = [&](int c) {
        deco::adpcm_reset(&together[c]);
        std::uint8_t pcm[640];
        for (int n = 0; n < kFrames; ++n) deco::adpcm_decode_frame(&together[c], frames[c].data(), pcm);
    };
    // Both joins come before the comparison, which reads the states the threads write. The frames
    // are shared but only read.
    std::thread first(worker, 0);
    std::thread second(worker, 1);
    first.join();
    second.join();
    EXPECT_TRUE(together[0] == alone[0]);
    EXPECT_TRUE(together[1] == alone[1]);
}

}  // namespace
