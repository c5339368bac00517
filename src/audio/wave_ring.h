// The library's ring of 20 wave-out buffers of 6400 bytes, each bound to a
// wave-out device of its own.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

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
    // Host threads of several playing channels fill the same buffer, and the
    // pacing step hands buffers over; the lock keeps each 640-byte copy and
    // each hand-over whole. Neither holder ever waits on the sound device.
    std::mutex bufferLock;
};

void wave_open(WaveRing *ring);
// Copies one 640-byte frame into the channel's next slot of the buffer
// being filled.
void wave_put_frame(WaveRing *ring, DecoPlayer *player, const std::uint8_t *pcm);
void wave_write_next(WaveRing *ring);
void wave_stop_all(WaveRing *ring);
void wave_set_volume(WaveRing *ring, std::uint32_t volume);
// True while any device still sounds the buffer last written to it.
bool wave_sounding(const WaveRing *ring);
// Returns the status of the last close of a device that was opened, 0 when
// none was.
int wave_close(WaveRing *ring);

}  // namespace deco
