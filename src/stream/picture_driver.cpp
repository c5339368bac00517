// The per-picture driver: everything that follows a parsed picture header.
#include "stream/picture_driver.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "api/frame_store.h"
#include "audio/adpcm_decoder.h"
#include "audio/wave_ring.h"
#include "stream/trailer.h"
#include "video/macroblock_layer.h"

namespace deco {

namespace {

// Copies the finished picture into the ring's write slot and advances the
// write position. The display thread reads the position, so it is published
// only after the slot is filled. A ring of one slot never receives a
// picture: its only slot is the one being read.
void put_into_ring(DecoPlayer *player, std::int32_t slotBytes) {
    const std::int32_t slots = player->bufNum;
    if (slots < 2) return;
    std::atomic_ref<std::int32_t> ringWrite(player->ringWrite);
    const std::int32_t write = ringWrite.load(std::memory_order_relaxed);
    std::memcpy(player->ringMemory + std::size_t(write) * std::size_t(slotBytes),
                player->currentStore.y, std::size_t(slotBytes));
    ringWrite.store(write + 1 < slots ? write + 1 : 0, std::memory_order_release);
}

void play_unit_audio(DecoPlayer *player) {
    const std::int32_t frames = player->audioFrameCount;
    for (std::int32_t i = 0; i < frames && i < kMaxAudioFrames; ++i) {
        std::uint8_t *pcm = player->currentStore.pcm + std::size_t(i) * kPcmFrameBytes;
        if (player->audioKind == 1) {
            adpcm_decode_frame(player->adpcmFrames + std::size_t(i) * kAdpcmFrameBytes, pcm);
        }
        if (player->audioPlaying == 1) wave_put_frame(player, pcm);
    }
}

}  // namespace

void decode_picture(DecoPlayer *player) {
    // The ring is being replaced: the header stands, the rest is skipped.
    if (player->busy == 1) return;
    const std::int32_t slotBytes = picture_bytes(player->width, player->height);

    // Decode into the store of the picture before last, predicting from the last.
    std::swap(player->currentStore, player->referenceStore);
    player->targetStore = player->currentStore;
    decode_macroblocks(player);
    // A picture that ran past its data is dropped with its trailer; the
    // partly decoded store stays the next picture's reference.
    if (player->endOfData) return;

    parse_trailer_audio(player);
    parse_trailer_overlay(player);
    put_into_ring(player, slotBytes);
    play_unit_audio(player);
}

}  // namespace deco
