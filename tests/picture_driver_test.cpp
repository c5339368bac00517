#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/library.h"
#include "audio/adpcm_decoder.h"
#include "audio/wave_ring.h"
#include "deco/deco.h"
#include "support/library.h"
#include "support/picture_units.h"

namespace {

using deco_test::BitWriter;

constexpr int kPcmFrame = 640;
constexpr int kAdpcmFrame = 160;

// Bytes that vary enough to drive the ADPCM decoder through its range.
std::vector<std::uint8_t> noise(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = std::uint8_t(seed >> 16);
    }
    return bytes;
}

bool same_state(const deco::AdpcmState &a, const deco::AdpcmState &b) {
    return a.yl == b.yl && a.yu == b.yu && a.dms == b.dms && a.dml == b.dml && a.ap == b.ap &&
           a.td == b.td && std::memcmp(a.a, b.a, sizeof a.a) == 0 &&
           std::memcmp(a.b, b.b, sizeof a.b) == 0 && std::memcmp(a.pk, b.pk, sizeof a.pk) == 0 &&
           std::memcmp(a.dq, b.dq, sizeof a.dq) == 0 && std::memcmp(a.sr, b.sr, sizeof a.sr) == 0;
}

// What adpcm_decode_frame gives for these frames from the reset state.
std::vector<std::uint8_t> decoded_from_reset(const std::vector<std::uint8_t> &frames) {
    std::vector<std::uint8_t> pcm(frames.size() / kAdpcmFrame * kPcmFrame);
    deco::AdpcmState state;
    deco::adpcm_reset(&state);
    for (std::size_t i = 0; i < frames.size() / kAdpcmFrame; ++i) {
        deco::adpcm_decode_frame(&state, frames.data() + i * kAdpcmFrame, pcm.data() + i * kPcmFrame);
    }
    return pcm;
}

class PictureDriver : public deco_test::LibraryTest {
protected:
    void open(int width, int height, int slots) {
        width_ = width;
        height_ = height;
        index_ = Deco_CreatePlayer(width, height, 25, slots, 1);
        ASSERT_GE(index_, 0);
        p_ = Deco_GetParam(index_);
        p_->waveSlot = 0;
    }
    void TearDown() override {
        p_->audioPlaying = 0;
        deco::g_library.audio.waveRing.fillIndex = 0;
        deco::g_library.audio.waveRing.playIndex = 0;
        LibraryTest::TearDown();
    }
    // A flat intra picture, `stuffing` zero bits, then the trailer bytes.
    std::vector<std::uint8_t> unit(std::uint8_t value, const std::vector<std::uint8_t> &trailer,
                                   int stuffing = 0) const {
        BitWriter w;
        deco_test::write_picture_start(w, {});
        deco_test::write_flat_intra_macroblocks(w, width_, height_, value);
        w.bits(0, stuffing);
        for (std::uint8_t b : trailer) w.byte(b);
        return w.bytes();
    }
    void put(const std::vector<std::uint8_t> &bytes) {
        ASSERT_EQ(Deco_PutStreamData(index_, bytes.data(), std::int32_t(bytes.size())), 0);
    }
    deco::AdpcmState &channel_state() const { return deco::g_library.channels[index_].adpcm; }
    std::size_t picture_bytes() const { return std::size_t(width_) * height_ * 3 / 2; }

    int width_ = 0, height_ = 0, index_ = -1;
    DecoPlayer *p_ = nullptr;
};

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PictureDriver, AdpcmFramesAreDecodedWhetherOrNotTheAudioPlays) {
    open(32, 32, 4);
    const std::vector<std::uint8_t> frames = noise(3 * kAdpcmFrame, 7);
    const std::vector<std::uint8_t> expected = decoded_from_reset(frames);
    for (int playing : {0, 1}) {
        p_->audioPlaying = playing;
        const std::int32_t fill = deco::g_library.audio.waveRing.fillIndex;
        std::memset(deco::g_library.audio.waveRing.buffers[fill], 0, deco::kWaveBufferBytes);
        deco::adpcm_reset(&channel_state());
        put(unit(60, concat({0xC3}, frames), 5));  // 3 ADPCM frames after 5 stuffing bits
        EXPECT_EQ(p_->audioKind, 1);
        EXPECT_EQ(p_->audioFrameCount, 3);
        EXPECT_EQ(std::memcmp(p_->currentStore.pcm, expected.data(), expected.size()), 0)
            << "playing " << playing;
        EXPECT_EQ(std::memcmp(deco::g_library.audio.waveRing.buffers[fill], expected.data(), expected.size()) == 0,
                  playing == 1);
        EXPECT_EQ(p_->waveSlot, playing ? 3 : 0);
        EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, fill);
        p_->waveSlot = 0;
    }
}

// Ten PCM frames fill one wave buffer exactly, which moves the fill
// position on; the ADPCM state is not touched. A ring of one slot gets no
// picture, but the audio plays all the same.
TEST_F(PictureDriver, PcmFramesLandUnchangedAndPlayWithoutTheAdpcmDecoder) {
    for (int slots : {4, 1}) {
        open(32, 32, slots);
        p_->audioPlaying = 1;
        deco::adpcm_reset(&channel_state());
        std::vector<std::uint8_t> pcm(kPcmFrame);
        deco::adpcm_decode_frame(&channel_state(), noise(kAdpcmFrame, 3).data(), pcm.data());
        const deco::AdpcmState before = channel_state();

        const std::vector<std::uint8_t> frames = noise(10 * kPcmFrame, 11 + std::uint32_t(slots));
        const std::int32_t fill = deco::g_library.audio.waveRing.fillIndex;
        put(unit(80, concat({0x8A}, frames)));
        EXPECT_EQ(p_->audioKind, 0);
        EXPECT_EQ(p_->audioFrameCount, 10);
        EXPECT_EQ(std::memcmp(p_->currentStore.pcm, frames.data(), frames.size()), 0) << slots;
        EXPECT_EQ(std::memcmp(deco::g_library.audio.waveRing.buffers[fill], frames.data(), frames.size()), 0);
        EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, (fill + 1) % deco::kWaveBuffers);
        EXPECT_EQ(p_->waveSlot, 0);
        EXPECT_TRUE(same_state(channel_state(), before));
        EXPECT_EQ(p_->currentStore.y[0], 80);
        EXPECT_EQ(p_->ringWrite, slots == 4 ? 1 : 0);
        EXPECT_EQ(p_->ringMemory[0], slots == 4 ? 80 : 0);
        p_->audioPlaying = 0;
        Deco_DeletePlayer(index_);
    }
}

// A 32x32 unit that ends after two of its four macroblocks is dropped with
// everything it would have given; the two macroblocks it did decode stand
// in the store that the next inter picture predicts from.
TEST_F(PictureDriver, UnitCutInsideItsMacroblocksIsDroppedButStaysTheReference) {
    open(32, 32, 4);
    p_->audioPlaying = 1;
    const std::vector<std::uint8_t> frame = noise(kAdpcmFrame, 5);
    deco::adpcm_reset(&channel_state());
    put(unit(100, concat({0xC1}, frame)));
    ASSERT_EQ(p_->ringWrite, 1);
    ASSERT_EQ(p_->waveSlot, 1);
    const deco::AdpcmState afterFirst = channel_state();
    const std::vector<std::uint8_t> firstPcm(p_->currentStore.pcm, p_->currentStore.pcm + kPcmFrame);
    // The store the cut picture goes into holds a known picture.
    std::memset(p_->referenceStore.y, 7, picture_bytes());

    BitWriter cut;
    deco_test::write_picture_start(cut, {});
    const std::uint8_t dc[6] = {50, 50, 50, 50, 50, 50};
    deco_test::write_flat_intra_macroblock(cut, dc);
    deco_test::write_flat_intra_macroblock(cut, dc);
    put(cut.bytes());
    EXPECT_EQ(p_->endOfData, 1);
    EXPECT_EQ(p_->ringWrite, 1);
    EXPECT_EQ(p_->waveSlot, 1);
    EXPECT_EQ(p_->audioFrameCount, 1);
    EXPECT_TRUE(same_state(channel_state(), afterFirst));
    EXPECT_EQ(std::memcmp(p_->referenceStore.pcm, firstPcm.data(), firstPcm.size()), 0);

    // An inter picture of four skipped macroblocks copies its reference.
    deco_test::PictureHeader inter;
    inter.inter = 1;
    BitWriter skip;
    deco_test::write_picture_start(skip, inter).code("1111");
    deco_test::write_silent_trailer(skip);
    put(skip.bytes());
    ASSERT_EQ(p_->ringWrite, 2);
    const std::uint8_t *picture = p_->ringMemory + picture_bytes();
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            // Macroblocks 0 and 1 are the top row.
            ASSERT_EQ(picture[row * 32 + column], row < 16 ? 50 : 7) << column << "," << row;
        }
    }
    for (int i = 32 * 32; i < 32 * 32 + 2 * 16 * 16; ++i) {
        const int chromaRow = (i - 32 * 32) % (16 * 16) / 16;
        ASSERT_EQ(picture[i], chromaRow < 8 ? 50 : 7) << i;
    }
}

TEST_F(PictureDriver, OverlayBehindAudioFramesReachesTheRecord) {
    open(176, 144, 4);
    const std::vector<std::uint8_t> frame = noise(kAdpcmFrame, 9);
    const std::vector<std::uint8_t> overlay = {0xEE, 0xC6, 5, 0x9A, 7, 3, 14, 9, 30, 5,
                                               'A', 'B', 'C', 'D', 'E',
                                               0xEF, 0xEE, 3, 0, 10, 0, 20, 'x', 'y', 'z'};
    p_->dateChanged = 0;
    p_->titleChanged = 0;
    put(unit(120, concat(concat({0xC1}, frame), overlay), 3));
    ASSERT_EQ(p_->ringWrite, 1);
    EXPECT_EQ(p_->ringMemory[0], 120);
    EXPECT_EQ(p_->audioFrameCount, 1);
    EXPECT_EQ(p_->osdYear, 2007);
    EXPECT_EQ(p_->osdMonth, 3);
    EXPECT_EQ(p_->osdDay, 14);
    EXPECT_EQ(p_->osdHour, 9);
    EXPECT_EQ(p_->osdMinute, 30);
    EXPECT_EQ(p_->osdSecond, 5);
    EXPECT_EQ(p_->dateShown, 0x80);
    EXPECT_EQ(p_->titleShown, 0x40);
    EXPECT_EQ(p_->dateX, 176 - 152 - 16);
    EXPECT_EQ(p_->dateY, 144 / 8);
    EXPECT_STREQ(p_->title, "ABCDE");
    EXPECT_EQ(p_->titleX, 176 - 8 * 5 - 16);
    EXPECT_EQ(p_->titleY, 2 * 144 / 8);
    EXPECT_EQ(p_->dateChanged, 1);
    EXPECT_EQ(p_->titleChanged, 1);
    EXPECT_STREQ(p_->text, "xyz");
    EXPECT_EQ(p_->textX, 10);
    EXPECT_EQ(p_->textY, 20);
}

// A unit that ends with its last macroblock. If the older bytes behind it
// do not look like a start code, the trailer reads the end value: ADPCM
// with no frames, and the picture is delivered though endOfData is set. If
// they are zero, the check after the last macroblock meets the end of the
// data and the picture is dropped.
TEST_F(PictureDriver, TrailerMissingBehindTheLastMacroblock) {
    struct Case { std::uint8_t olderByte; int delivered; };
    for (const Case c : {Case{0xFF, 1}, Case{0x00, 0}}) {
        open(32, 32, 4);
        BitWriter w;
        deco_test::write_picture_start(w, {});
        deco_test::write_flat_intra_macroblocks(w, 32, 32, 40);
        // The unit's last byte ends in zero bits; behind it come a zero
        // byte of the gap and then the older byte.
        const std::vector<std::uint8_t> &bytes = w.bytes();
        p_->inputBuffer[bytes.size()] = 0;
        p_->inputBuffer[bytes.size() + 1] = c.olderByte;
        p_->audioKind = 0;
        p_->audioFrameCount = 5;
        put(bytes);
        EXPECT_EQ(p_->endOfData, 1);
        EXPECT_EQ(p_->ringWrite, c.delivered) << int(c.olderByte);
        EXPECT_EQ(p_->ringMemory[0], c.delivered ? 40 : 0);
        EXPECT_EQ(p_->audioKind, c.delivered ? 1 : 0);
        EXPECT_EQ(p_->audioFrameCount, c.delivered ? 0 : 5);
        Deco_DeletePlayer(index_);
    }
}

}  // namespace
