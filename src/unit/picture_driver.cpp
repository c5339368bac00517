// The per-picture driver: everything that follows a parsed picture header.
#include "unit/picture_driver.h"

#include <atomic>
#include <cstdint>
#include <cstring>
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
            adpcm_decode_frame(&channel->adpcm, player->adpcmFrames + std::size_t(i) * kAdpcmFrameBytes, pcm);
        }
        if (player->audioPlaying == 1) wave_put_frame(&g_library.audio.waveRing, player, pcm);
    }
}

}  // namespace

void decode_picture(DecoPlayer *player, ChannelState *channel) {
    // The ring is being replaced: the header stands, the rest is skipped.
    if (player->busy == 1) return;
    const std::int32_t slotBytes = picture_bytes(player->width, player->height);

    // Decode into the store of the picture before last, predicting from the last.
    std::swap(player->currentStore, player->referenceStore);
    player->targetStore = player->currentStore;
    decode_macroblocks(player, g_library.kernels, &channel->samePixels);
    // A picture that ran past its data is dropped with its trailer; the
    // partly decoded store stays the next picture's reference.
    if (player->endOfData) return;

    parse_trailer_audio(player);
    parse_trailer_overlay(player);
    ring_put_picture(player, slotBytes);
    play_unit_audio(player, channel);
}

}  // namespace deco
