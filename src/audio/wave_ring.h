// The library's ring of 20 wave-out buffers of 6400 bytes, each bound to a
// wave-out device of its own.
#pragma once
#include <atomic>
#include <cstdint>

#include "deco/deco.h"
#include "platform/wave_out.h"

namespace deco {

constexpr int kWaveBuffers = 20;
constexpr int kWaveBufferBytes = 6400;
constexpr int kFramesPerWaveBuffer = 10;

struct WaveRing {
    WaveDevice devices[kWaveBuffers];
    WaveHeader headers[kWaveBuffers];
    std::uint8_t buffers[kWaveBuffers][kWaveBufferBytes];
    WaveFormat format;
    std::atomic<std::int32_t> fillIndex;
    std::atomic<std::int32_t> playIndex;
    std::uint32_t callbackThreadId;
};

extern WaveRing g_waveRing;

void wave_open();
void wave_put_frame(DecoPlayer *player, const std::uint8_t *pcm);
void wave_write_next();
void wave_stop_all();
void wave_set_volume(std::uint32_t volume);
// Returns the status of the last device close.
int wave_close();

}  // namespace deco
