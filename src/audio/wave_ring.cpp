// The wave-out ring: frames of every playing channel fill the buffer at
// fillIndex; the pacing step hands the buffer at playIndex to its device.
#include "audio/wave_ring.h"

#include <cstring>
#include <mutex>

#include "platform/thread.h"

namespace deco {

namespace {
constexpr std::uint32_t kInitialHeaderFlags = 1;
}  // namespace

void wave_open(WaveRing *ring) {
    // A library started again begins with an empty, silent ring.
    std::memset(ring->buffers, 0, sizeof ring->buffers);
    ring->fillIndex.store(0);
    ring->playIndex.store(0);
    WaveFormat &format = ring->format;
    format = {};
    format.wFormatTag = kWaveFormatPcm;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.nAvgBytesPerSec = 16000;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 640;
    ring->callbackThreadId = current_thread_id();
    for (int k = 0; k < kWaveBuffers; ++k) {
        ring->devices[k] = {};
        wave_device_open(&ring->devices[k], &format, ring->callbackThreadId);
    }
    for (int k = 0; k < kWaveBuffers; ++k) {
        WaveHeader &header = ring->headers[k];
        header = {};
        header.lpData = reinterpret_cast<char *>(ring->buffers[k]);
        header.dwBufferLength = kWaveBufferBytes;
        header.dwFlags = kInitialHeaderFlags;
        wave_device_prepare(ring->devices[k], &header, kWaveHeaderSize);
    }
}

void wave_put_frame(WaveRing *ring, DecoPlayer *player, const std::uint8_t *pcm) {
    std::lock_guard lock(ring->bufferLock);
    std::int32_t fill = ring->fillIndex.load();
    std::memcpy(ring->buffers[fill] + 640 * player->waveSlot, pcm, 640);
    if (player->waveSlot + 1 < kFramesPerWaveBuffer) {
        ++player->waveSlot;
        return;
    }
    player->waveSlot = 0;
    const std::int32_t next = (fill + 1) % kWaveBuffers;
    // A full ring keeps filling the same buffer from slot 0. A concurrent
    // stop that emptied the ring wins over this move.
    if (next != ring->playIndex.load()) ring->fillIndex.compare_exchange_strong(fill, next);
}

void wave_write_next(WaveRing *ring) {
    std::int32_t play = ring->playIndex.load();
    if (play == ring->fillIndex.load()) return;
    if (ring->headers[play].dwFlags == 0) return;
    std::lock_guard lock(ring->bufferLock);
    wave_device_write(ring->devices[play], &ring->headers[play], kWaveHeaderSize);
    // The drift step may have moved playIndex meanwhile; its move stands.
    ring->playIndex.compare_exchange_strong(play, (play + 1) % kWaveBuffers);
}

void wave_stop_all(WaveRing *ring) {
    for (int k = 0; k < kWaveBuffers; ++k) wave_device_reset(ring->devices[k]);
    ring->fillIndex.store(0);
    ring->playIndex.store(0);
}

void wave_set_volume(WaveRing *ring, std::uint32_t volume) {
    const std::uint32_t both = (volume & 0xFFFF) | ((volume & 0xFFFF) << 16);
    for (int k = 0; k < kWaveBuffers; ++k) wave_device_set_volume(ring->devices[k], both);
}

bool wave_sounding(const WaveRing *ring) {
    for (int k = 0; k < kWaveBuffers; ++k) {
        if (wave_device_sounding(ring->devices[k], &ring->headers[k])) return true;
    }
    return false;
}

// A device that could not be opened is no failure to close: the library
// runs without sound then.
int wave_close(WaveRing *ring) {
    int status = 0;
    for (int k = 0; k < kWaveBuffers; ++k) {
        if (!ring->devices[k]) continue;
        wave_device_unprepare(ring->devices[k], &ring->headers[k], kWaveHeaderSize);
        wave_device_reset(ring->devices[k]);
        status = wave_device_close(ring->devices[k]);
        ring->devices[k] = {};
    }
    return status;
}

}  // namespace deco
