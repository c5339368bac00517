// The wave-out ring: frames of every playing channel fill the buffer at
// fillIndex; the pacing step hands the buffer at playIndex to its device.
#include "audio/wave_ring.h"

#include <cstring>
#include <mutex>

#include "platform/thread.h"

namespace deco {

WaveRing g_waveRing;

namespace {
constexpr std::uint32_t kInitialHeaderFlags = 1;
// Host threads of several playing channels fill the same buffer, and the
// pacing step hands buffers over; the lock keeps each 640-byte copy and each
// hand-over whole. Neither holder ever waits on the sound device.
std::mutex g_bufferLock;
}  // namespace

void wave_open() {
    // A library started again begins with an empty, silent ring.
    std::memset(g_waveRing.buffers, 0, sizeof g_waveRing.buffers);
    g_waveRing.fillIndex.store(0);
    g_waveRing.playIndex.store(0);
    WaveFormat &format = g_waveRing.format;
    format = {};
    format.wFormatTag = kWaveFormatPcm;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.nAvgBytesPerSec = 16000;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 640;
    g_waveRing.callbackThreadId = current_thread_id();
    for (int k = 0; k < kWaveBuffers; ++k) {
        g_waveRing.devices[k] = {};
        wave_device_open(&g_waveRing.devices[k], &format, g_waveRing.callbackThreadId);
    }
    for (int k = 0; k < kWaveBuffers; ++k) {
        WaveHeader &header = g_waveRing.headers[k];
        header = {};
        header.lpData = reinterpret_cast<char *>(g_waveRing.buffers[k]);
        header.dwBufferLength = kWaveBufferBytes;
        header.dwFlags = kInitialHeaderFlags;
        wave_device_prepare(g_waveRing.devices[k], &header, kWaveHeaderSize);
    }
}

void wave_put_frame(DecoPlayer *player, const std::uint8_t *pcm) {
    std::lock_guard lock(g_bufferLock);
    std::int32_t fill = g_waveRing.fillIndex.load();
    std::memcpy(g_waveRing.buffers[fill] + 640 * player->waveSlot, pcm, 640);
    if (player->waveSlot + 1 < kFramesPerWaveBuffer) {
        ++player->waveSlot;
        return;
    }
    player->waveSlot = 0;
    const std::int32_t next = (fill + 1) % kWaveBuffers;
    // A full ring keeps filling the same buffer from slot 0. A concurrent
    // stop that emptied the ring wins over this move.
    if (next != g_waveRing.playIndex.load()) g_waveRing.fillIndex.compare_exchange_strong(fill, next);
}

void wave_write_next() {
    std::int32_t play = g_waveRing.playIndex.load();
    if (play == g_waveRing.fillIndex.load()) return;
    if (g_waveRing.headers[play].dwFlags == 0) return;
    std::lock_guard lock(g_bufferLock);
    wave_device_write(g_waveRing.devices[play], &g_waveRing.headers[play], kWaveHeaderSize);
    // The drift step may have moved playIndex meanwhile; its move stands.
    g_waveRing.playIndex.compare_exchange_strong(play, (play + 1) % kWaveBuffers);
}

void wave_stop_all() {
    for (int k = 0; k < kWaveBuffers; ++k) wave_device_reset(g_waveRing.devices[k]);
    g_waveRing.fillIndex.store(0);
    g_waveRing.playIndex.store(0);
}

void wave_set_volume(std::uint32_t volume) {
    const std::uint32_t both = (volume & 0xFFFF) | ((volume & 0xFFFF) << 16);
    for (int k = 0; k < kWaveBuffers; ++k) wave_device_set_volume(g_waveRing.devices[k], both);
}

int wave_close() {
    int status = 0;
    for (int k = 0; k < kWaveBuffers; ++k) {
        wave_device_unprepare(g_waveRing.devices[k], &g_waveRing.headers[k], kWaveHeaderSize);
        wave_device_reset(g_waveRing.devices[k]);
        status = wave_device_close(g_waveRing.devices[k]);
        g_waveRing.devices[k] = {};
    }
    return status;
}

}  // namespace deco
