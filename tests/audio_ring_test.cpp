// The wave ring as the devices see it: which buffer goes to which device,
// when, and with which frames.
#include <cstring>

#include "core/library.h"
#include "audio/adpcm_decoder.h"
#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"
#include "support/audio_fixture.h"

namespace deco_test {
namespace {

using deco::WaveCallKind;

using AudioRing = AudioTest;

// A copy of buffer k as it stands in the ring, for checking frames that were filled in but not
// written to a device.
std::vector<std::uint8_t> ring_buffer(int k) {
    return {deco::g_library.audio.waveRing.buffers[k], deco::g_library.audio.waveRing.buffers[k] + kWaveBufferBytes};
}

TEST_F(AudioRing, FirstBufferGoesOutOnceItsTenthFrameIsIn) {
    DecoPlayer *player = open_channel();
    ASSERT_EQ(Deco_PlayAudio(player->slot), 0);
    EXPECT_EQ(deco::g_library.audio.audioRun, 1);
    // A pacing step follows each of the first nine frames. A buffer takes 10 frames of 640 bytes,
    // so none of these steps may find one to write.
    for (int tag = 0; tag < 9; ++tag) {
        put_frames(player, tag, 1);
        deco::pacing_step_for_test(&deco::g_library.audio);
    }
    EXPECT_TRUE(deco::wave_test_take_calls().empty());
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 0);
    EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 0);

    put_frames(player, 9, 1);
    // The tenth frame completes the buffer: the shared fill index moves on and the channel's own
    // slot returns to 0.
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 1);
    EXPECT_EQ(player->waveSlot, 0);
    deco::pacing_step_for_test(&deco::g_library.audio);
    deco::pacing_step_for_test(&deco::g_library.audio);  // nothing more is waiting
    const auto writes = calls_of_kind(WaveCallKind::Write);
    // The first step writes buffer 0 and moves play to 1, equal to fill. Equal indices mean an
    // empty ring, so the second step adds no write.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].device, 0);
    EXPECT_EQ(writes[0].bytes, tagged_buffer({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 1);
}

TEST_F(AudioRing, LastBufferWrapsUnlessTheRingIsFull) {
    struct Case {
        int playIndex;
        int fillAfter;
    };
    // With play at 3 the fill index wraps from 19 to 0. With play at 0 that wrap would make the
    // indices equal and a full ring look empty, so fill stays at 19 and the buffer just completed
    // is filled again.
    for (const Case c : {Case{3, 0}, Case{0, 19}}) {
        SCOPED_TRACE(c.playIndex);
        DecoPlayer *player = open_channel();
        Deco_PlayAudio(player->slot);
        // Set after Deco_PlayAudio, which returns both indices to 0.
        deco::g_library.audio.waveRing.fillIndex = 19;
        deco::g_library.audio.waveRing.playIndex = c.playIndex;
        put_frames(player, 0, 10);
        EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, c.fillAfter);
        EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, c.playIndex);
        // The next frame starts the buffer at fillIndex from slot 0.
        put_frames(player, 50, 1);
        EXPECT_EQ(player->waveSlot, 1);
        EXPECT_EQ(0, std::memcmp(deco::g_library.audio.waveRing.buffers[c.fillAfter], tagged_frame(50).data(),
                                 kFrameBytes));
        Deco_DeletePlayer(player->slot);
    }
}

// Stopping an idle channel still returns 0, but it must not silence or empty the ring that other
// channels may be using.
TEST_F(AudioRing, StopOnAChannelThatDoesNotPlayChangesNothing) {
    DecoPlayer *idle = open_channel();
    deco::g_library.audio.waveRing.fillIndex = 7;
    deco::g_library.audio.waveRing.playIndex = 2;
    deco::g_library.audio.audioRun = 1;
    EXPECT_EQ(Deco_StopAudio(idle->slot), 0);
    EXPECT_TRUE(deco::wave_test_take_calls().empty());
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 7);
    EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 2);
    EXPECT_EQ(deco::g_library.audio.audioRun, 1);
}

TEST_F(AudioRing, StopSilencesEveryDeviceWhileAnotherChannelKeepsFilling) {
    DecoPlayer *stopped = open_channel();
    DecoPlayer *other = open_channel();
    Deco_PlayAudio(other->slot);
    Deco_PlayAudio(stopped->slot);
    // 23 frames make two full buffers and three slots of a third. After one pacing step fill is 2,
    // play is 1 and the channel's slot is 3, so each value that the stop clears is nonzero
    // beforehand.
    put_frames(stopped, 0, 23);
    deco::pacing_step_for_test(&deco::g_library.audio);
    ASSERT_EQ(deco::g_library.audio.waveRing.playIndex, 1);
    // Taking the calls also empties the recorder, so the calls read after the stop are its own.
    deco::wave_test_take_calls();

    EXPECT_EQ(Deco_StopAudio(stopped->slot), 0);
    const auto resets = calls_of_kind(WaveCallKind::Reset);
    // All 20 devices are reset in order, although only device 0 has been given a buffer.
    ASSERT_EQ(resets.size(), 20u);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(resets[k].device, k);
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 0);
    EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 0);
    EXPECT_EQ(deco::g_library.audio.audioRun, 0);
    EXPECT_EQ(stopped->audioPlaying, 0);
    EXPECT_EQ(stopped->waveSlot, 0);
    // The stop empties the shared ring and halts writing, but the other channel keeps its own
    // playing flag.
    EXPECT_EQ(other->audioPlaying, 1);

    // The other channel's frames still enter the ring, but nothing is written
    // until the audio runs again.
    put_frames(other, 100, 10);
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 1);
    EXPECT_EQ(ring_buffer(0), tagged_buffer({100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    // Fill is 1 and play is 0, so a buffer is waiting; audioRun at 0 alone holds it back.
    deco::pacing_step_for_test(&deco::g_library.audio);
    EXPECT_TRUE(deco::wave_test_take_calls().empty());
}

// Each channel has its own slot counter, but both write into the buffer at the shared fill index.
// Whichever channel fills its slot 9 completes the buffer for both, and the other goes on in the
// next buffer from the slot it had reached.
TEST_F(AudioRing, TwoChannelsFillTheSameBuffersInTurn) {
    DecoPlayer *a = open_channel();
    DecoPlayer *b = open_channel();
    Deco_PlayAudio(a->slot);
    put_frames(a, 0, 5);  // slots 0..4 of buffer 0
    Deco_PlayAudio(b->slot);
    for (int i = 0; i < 5; ++i) {
        // These frames overwrite slots 0 to 4, which a had already filled, so buffer 0 ends as 100
        // to 104 from b and 5 to 9 from a.
        put_frames(b, 100 + i, 1);  // b from slot 0
        put_frames(a, 5 + i, 1);    // a from slot 5
    }
    // a completed buffer 0; b finishes buffer 1 while a is half-way.
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 1);
    // Here a starts buffer 1 at slot 0 while b continues at slot 5. Frame 109 lands in slot 9, so
    // this time b moves the fill index on, and a stays at slot 5.
    for (int i = 0; i < 5; ++i) {
        put_frames(a, 10 + i, 1);
        put_frames(b, 105 + i, 1);
    }
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 2);
    EXPECT_EQ(a->waveSlot, 5);
    EXPECT_EQ(b->waveSlot, 0);

    deco::pacing_step_for_test(&deco::g_library.audio);
    deco::pacing_step_for_test(&deco::g_library.audio);
    const auto writes = calls_of_kind(WaveCallKind::Write);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].device, 0);
    EXPECT_EQ(writes[0].bytes, tagged_buffer({100, 101, 102, 103, 104, 5, 6, 7, 8, 9}));
    EXPECT_EQ(writes[1].device, 1);
    EXPECT_EQ(writes[1].bytes, tagged_buffer({10, 11, 12, 13, 14, 105, 106, 107, 108, 109}));
}

TEST_F(AudioRing, VolumeTakesTheLowHalfForBothSides) {
    struct Case {
        std::uint32_t volume;
        std::uint32_t device;
    };
    // The low 16 bits are copied into both halves and the high 16 are dropped: 0x12345678 becomes
    // 0x56785678, and 0x00010000 becomes silence.
    for (const Case c : {Case{0x12345678, 0x56785678}, Case{0xFFFF5678, 0x56785678},
                         Case{0x0000FFFF, 0xFFFFFFFF}, Case{0x00010000, 0}}) {
        SCOPED_TRACE(c.volume);
        // The call takes a signed number, so 0xFFFF5678 goes in as a negative value; its low half
        // must still come through unchanged.
        EXPECT_EQ(Deco_SetVolume(std::int32_t(c.volume)), 0);
        const auto volumes = calls_of_kind(WaveCallKind::Volume);
        ASSERT_EQ(volumes.size(), 20u);
        for (int k = 0; k < 20; ++k) {
            EXPECT_EQ(volumes[k].device, k);
            EXPECT_EQ(volumes[k].volume, c.device);
        }
    }
    // The last case leaves all devices at volume 0, so full volume is restored.
    Deco_SetVolume(0xFFFF);
}

TEST_F(AudioRing, PlayAgainEmptiesTheRingWithoutTouchingTheDevices) {
    DecoPlayer *player = open_channel();
    Deco_PlayAudio(player->slot);
    // One full buffer and three frames of the next, so that after the pacing step both indices are
    // 1 and the channel's slot is 3.
    put_frames(player, 0, 13);
    deco::pacing_step_for_test(&deco::g_library.audio);
    ASSERT_EQ(deco::g_library.audio.waveRing.fillIndex, 1);
    ASSERT_EQ(deco::g_library.audio.waveRing.playIndex, 1);
    deco::wave_test_take_calls();

    // Whatever the channel's decoder held, a second start resets it.
    deco::AdpcmState &channelState = deco::g_library.channels[player->slot].adpcm;
    deco::AdpcmState used = channelState;
    used.yl = 12345;
    used.sr[0] = -77;
    // channelState is a reference, so this changes the state held by the library itself.
    channelState = used;
    const deco::AdpcmState reset = deco::adpcm_initial_state();

    // Cleared so that the 1 expected below can only come from the second start.
    deco::g_library.audio.audioRun = 0;
    EXPECT_EQ(Deco_PlayAudio(player->slot), 0);
    EXPECT_EQ(deco::g_library.audio.waveRing.fillIndex, 0);
    EXPECT_EQ(deco::g_library.audio.waveRing.playIndex, 0);
    EXPECT_EQ(player->waveSlot, 0);
    EXPECT_EQ(player->audioPlaying, 1);
    EXPECT_EQ(deco::g_library.audio.audioRun, 1);
    EXPECT_TRUE(reset == channelState);
    // Unlike a stop, a new start resets no device, so a buffer handed over earlier may sound on.
    EXPECT_TRUE(deco::wave_test_take_calls().empty());
}

TEST_F(AudioRing, CallsOnABadOrClosedChannelFail) {
    DecoPlayer *player = open_channel();
    const int closed = player->slot;
    Deco_DeletePlayer(closed);
    // The last entry was a valid slot until the channel was deleted, so the range of the index is
    // not enough: the call must also find an open channel there.
    for (int index : {-1, 64, 1000, closed}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Deco_PlayAudio(index), -1);
        EXPECT_EQ(Deco_StopAudio(index), -1);
    }
    EXPECT_EQ(deco::g_library.audio.audioRun, 0);
    EXPECT_TRUE(deco::wave_test_take_calls().empty());
}

// Header k must point at buffer k for its whole length, and its prepared flag must be set, since a
// write with an unprepared header is refused. The 6400 bytes are 400 ms at 16000 bytes per second.
TEST_F(AudioRing, HeadersArePreparedAtStart) {
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(deco::g_library.audio.waveRing.headers[k].dwFlags, 1u | deco::kWaveHeaderPrepared);
        EXPECT_EQ(deco::g_library.audio.waveRing.headers[k].dwBufferLength, 6400u);
        EXPECT_EQ(deco::g_library.audio.waveRing.headers[k].lpData,
                  reinterpret_cast<char *>(deco::g_library.audio.waveRing.buffers[k]));
    }
    EXPECT_EQ(deco::g_library.audio.waveRing.format.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(deco::g_library.audio.waveRing.format.cbSize, 640);
}

}  // namespace
}  // namespace deco_test

namespace deco_test {
namespace {

// After Deco_Clear the calls must return -1 and leave audioRun at 0, even for channel index 0,
// which could be valid in a running library.
TEST(AudioStopped, CallsBeforeTheLibraryStartsFail) {
    Deco_Clear();
    EXPECT_EQ(Deco_SetVolume(0xFFFF), -1);
    EXPECT_EQ(Deco_PlayAudio(0), -1);
    EXPECT_EQ(Deco_StopAudio(0), -1);
    EXPECT_EQ(deco::g_library.audio.audioRun, 0);
}

}  // namespace
}  // namespace deco_test
