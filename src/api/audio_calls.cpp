// Starting and stopping a channel's audio, and the output volume.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/adpcm_decoder.h"
#include "audio/wave_ring.h"
#include "core/library.h"

using namespace deco;

extern "C" {

// Starts the channel's audio with an empty ring; the pacing thread writes
// once the first buffer is complete.
// Both audio calls change state that a decode on the channel uses, so they
// wait for one in progress.
DECO_API int32_t DECO_CALL Deco_PlayAudio(int32_t index) {
    const ChannelLock decoding = lock_decoding(index);
    DecoPlayer *player = open_player(index, decoding);
    if (!player) return -1;
    WaveRing &ring = g_library.audio.waveRing;
    player->waveSlot = 0;
    // Read by the drift step on whichever host thread takes pictures.
    std::atomic_ref<std::int32_t>(player->audioPlaying).store(1);
    ring.fillIndex.store(0);
    ring.playIndex.store(0);
    g_library.audio.audioRun.store(1);
    adpcm_reset(&g_library.channels[index].adpcm);
    return 0;
}

// Silences every device at once, also for other channels that play.
DECO_API int32_t DECO_CALL Deco_StopAudio(int32_t index) {
    const ChannelLock decoding = lock_decoding(index);
    DecoPlayer *player = open_player(index, decoding);
    if (!player) return -1;
    std::atomic_ref<std::int32_t> playing(player->audioPlaying);
    if (playing.load() == 0) return 0;
    g_library.audio.audioRun.store(0);
    playing.store(0);
    player->waveSlot = 0;
    wave_stop_all(&g_library.audio.waveRing);
    return 0;
}

// The devices are opened and closed by the start and the end of the
// library, so a volume change waits for one in progress.
DECO_API int32_t DECO_CALL Deco_SetVolume(int32_t volume) {
    const std::lock_guard life(g_library.lifeLock);
    if (!library_started()) return -1;
    wave_set_volume(&g_library.audio.waveRing, std::uint32_t(volume) & 0xFFFF);
    return 0;
}

}  // extern "C"
