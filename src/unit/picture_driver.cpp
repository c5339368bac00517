// The per-picture driver: everything that follows a parsed picture header.
#include "unit/picture_driver.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/library.h"
#include "format/unit_format.h"
#include "audio/adpcm_decoder.h"
#include "audio/wave_ring.h"
#include "unit/picture_ring.h"
#include "unit/trailer.h"
#include "video/macroblock_layer.h"

namespace deco {

namespace {

void play_unit_audio(DecoPlayer *player, ChannelState *channel) {
    const std::int32_t frames = player->audioFrameCount;
    for (std::int32_t i = 0; i < frames && i < kMaxAudioFrames; ++i) {
        std::uint8_t *pcm = player->currentStore.pcm + std::size_t(i) * kPcmFrameBytes;
        if (player->audioKind == 1) {
            adpcm_decode_frame(&channel->adpcm, player->adpcmFrames + std::size_t(i) * kAdpcmFrameBytes, pcm,
                               g_library.kernels.adpcmFrame);
        }
        count_event(channel->counters.audioFramesDecoded);
        if (player->audioPlaying == 1) {
            wave_put_frame(&g_library.audio.waveRing, player, pcm);
            count_event(channel->counters.audioFramesPlayed);
        }
    }
}

}  // namespace

void decode_picture(DecoPlayer *player, ChannelState *channel) {
    // The ring is being replaced: the header stands, the rest is skipped.
    if (std::atomic_ref<std::int32_t>(player->busy).load(std::memory_order_relaxed) == 1) {
        count_event(channel->counters.picturesSkippedBusy);
        intra_wait_note_damage(&channel->intraWait);
        return;
    }
    const std::int32_t slotBytes = picture_bytes(player->width, player->height);

    // Decode into the store of the picture before last, predicting from the
    // last. The picture calls read the current store, so it changes under
    // the ring lock.
    {
        const ChannelLock ring(channel->ringLock);
        std::swap(player->currentStore, player->referenceStore);
    }
    player->targetStore = player->currentStore;
    const bool damaged = decode_macroblocks(player, g_library.kernels, &channel->samePixels, &channel->escapeReading);
    count_event(channel->counters.picturesDecoded);
    // A picture that ran past its data is dropped with its trailer; the
    // partly decoded store stays the next picture's reference.
    if (player->endOfData) {
        count_event(channel->counters.picturesDropped);
        intra_wait_note_damage(&channel->intraWait);
        return;
    }
    if (damaged) count_event(channel->counters.picturesDamaged);
    const bool held = intra_wait_holds(&channel->intraWait, player->pictureType == kIntraPicture, damaged);

    parse_trailer_audio(player);
    {
        // A display thread copies the overlay under the same lock.
        const std::lock_guard<std::mutex> overlay(channel->overlayLock);
        parse_trailer_overlay(player);
    }
    if (held) {
        count_event(channel->counters.picturesHeldForIntra);
    } else {
        const ChannelLock ring(channel->ringLock);
        ring_put_picture(player, channel, slotBytes, g_library.kernels.pictureCopy);
    }
    play_unit_audio(player, channel);
}

}  // namespace deco
