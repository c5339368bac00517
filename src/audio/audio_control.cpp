// Starting and stopping a channel's audio, and the output volume.
#include <atomic>
#include <cstdint>

#include "api/player_table.h"
#include "audio/adpcm_decoder.h"
#include "audio/wave_ring.h"

using namespace deco;

extern "C" {

// Starts the channel's audio with an empty ring; the pacing thread writes
// once the first buffer is complete.
DECO_API int32_t DECO_CALL Deco_PlayAudio(int32_t index) {
    DecoPlayer *player = open_player(index);
    if (!player) return -1;
    player->waveSlot = 0;
    // Read by the drift step on whichever host thread takes pictures.
    std::atomic_ref<std::int32_t>(player->audioPlaying).store(1);
    g_waveRing.fillIndex.store(0);
    g_waveRing.playIndex.store(0);
    g_playerTable.audioRun.store(1);
    adpcm_reset();
    return 0;
}

// Silences every device at once, also for other channels that play.
DECO_API int32_t DECO_CALL Deco_StopAudio(int32_t index) {
    DecoPlayer *player = open_player(index);
    if (!player) return -1;
    std::atomic_ref<std::int32_t> playing(player->audioPlaying);
    if (playing.load() == 0) return 0;
    g_playerTable.audioRun.store(0);
    playing.store(0);
    player->waveSlot = 0;
    wave_stop_all();
    return 0;
}

DECO_API int32_t DECO_CALL Deco_SetVolume(int32_t volume) {
    if (!library_started()) return -1;
    wave_set_volume(std::uint32_t(volume) & 0xFFFF);
    return 0;
}

}  // extern "C"
