// Wave-out devices as a software mixer: every device sounds the buffer last
// written to it from that moment on, mixed with the others, and one mixer
// thread feeds the mix to the system's sound output in real time, keeping time
// by the steady clock (an output such as a null device never blocks).
//
// Locks: `devicesLock` guards the device records and is taken by the device
// calls (host and pacing threads) and briefly by the mixer to mix one chunk;
// the sound output is only ever called without it. `lifeLock` orders opening
// and closing of the output and the mixer thread (Deco_Init, Deco_Clear).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/blocked_signals.h"

#include "platform/wave_out.h"
#include "platform/wave_out_test_hook.h"
#include "platform/wave_sink.h"

namespace deco {

namespace {

constexpr int kMaxDevices = 20;
constexpr std::uint32_t kMaxBufferBytes = 6400;
constexpr int kMaxBufferSamples = int(kMaxBufferBytes / 2);
constexpr std::uint32_t kFullVolume = 0xFFFFFFFF;
constexpr int kSampleRate = 8000;
// The mixer wakes every 20 ms and hands over 160 samples.
constexpr int kChunkSamples = 160;
constexpr auto kChunkTime = std::chrono::microseconds(1000000LL * kChunkSamples / kSampleRate);
// Silence ahead of the first chunk, so that the output never runs dry.
constexpr int kLeadChunks = 4;
// A mixer that was held up longer than this starts again from now rather
// than catching up in a burst.
constexpr auto kMaxLag = std::chrono::milliseconds(200);

// MMSYSERR_* and WAVERR_* values, as the Windows side returns them.
constexpr int kOk = 0;
constexpr int kError = 1;
constexpr int kAllocated = 4;
constexpr int kInvalidHandle = 5;
constexpr int kInvalidParam = 11;
constexpr int kStillPlaying = 33;
constexpr int kUnprepared = 34;

}  // namespace

struct PlatformWaveDevice {
    bool open;
    std::uint32_t volume;
    std::int16_t samples[kMaxBufferSamples];
    int length;
    int position;  // sounding while position < length
};

namespace {

struct WaveOut {
    std::mutex devicesLock;
    PlatformWaveDevice devices[kMaxDevices];
    bool recording;
    std::vector<WaveCall> calls;
    const WaveSink *testSink;

    std::mutex lifeLock;
    int openCount;
    const WaveSink *sink;
    void *output;
    std::thread mixer;
    std::mutex mixerLock;
    std::condition_variable mixerWake;
    bool mixerStopping;
};

WaveOut g_out;

std::int64_t now_microseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int device_index(const PlatformWaveDevice *device) { return int(device - g_out.devices); }

bool valid_device(const PlatformWaveDevice *device) {
    return device >= g_out.devices && device < g_out.devices + kMaxDevices && device->open;
}

// Called with devicesLock held.
void log_call(const PlatformWaveDevice *device, WaveCallKind kind, std::uint32_t volume,
              const std::uint8_t *bytes, std::uint32_t length) {
    if (!g_out.recording) return;
    WaveCall call{device_index(device), kind, volume, now_microseconds(), {}};
    if (bytes) call.bytes.assign(bytes, bytes + length);
    g_out.calls.push_back(std::move(call));
}

// The mean of the two sides: the output is mono.
std::int32_t mono_gain(std::uint32_t volume) {
    return std::int32_t(((volume & 0xFFFF) + (volume >> 16)) / 2);
}

void mix(std::int16_t *out, int count) {
    std::int32_t sums[kChunkSamples];
    for (int start = 0; start < count; start += kChunkSamples) {
        const int n = std::min(kChunkSamples, count - start);
        std::fill(sums, sums + n, 0);
        {
            std::lock_guard lock(g_out.devicesLock);
            for (PlatformWaveDevice &device : g_out.devices) {
                if (!device.open || device.position >= device.length) continue;
                const std::int32_t gain = mono_gain(device.volume);
                const int take = std::min(n, device.length - device.position);
                const std::int16_t *from = device.samples + device.position;
                for (int i = 0; i < take; ++i) sums[i] += from[i] * gain / 0xFFFF;
                device.position += take;
            }
        }
        for (int i = 0; i < n; ++i)
            out[start + i] = std::int16_t(std::clamp(sums[i], -32768, 32767));
    }
}

// The devices keep sounding by the clock whatever the output does: once a
// write has failed (the output went away) the mix is no longer handed over,
// and every buffer still plays to its end, as on a machine without sound.
void run_mixer(const WaveSink *sink, void *output) {
    std::int16_t chunk[kChunkSamples] = {};
    bool outputAlive = true;
    for (int i = 0; i < kLeadChunks && outputAlive; ++i) outputAlive = sink->write(output, chunk, kChunkSamples);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(g_out.mixerLock);
    for (;;) {
        next += kChunkTime;
        if (g_out.mixerWake.wait_until(lock, next, [] { return g_out.mixerStopping; })) return;
        lock.unlock();
        mix(chunk, kChunkSamples);
        if (outputAlive) outputAlive = sink->write(output, chunk, kChunkSamples);
        const auto now = std::chrono::steady_clock::now();
        if (now - next > kMaxLag) next = now;
        lock.lock();
    }
}

// Called with lifeLock held, when the first device opens.
bool start_output() {
    if (g_out.recording) return true;
    const WaveSink *sink = g_out.testSink ? g_out.testSink : system_wave_sink();
    if (!sink) return false;
    void *output = sink->open();
    if (!output) return false;
    g_out.mixerStopping = false;
    try {
        const BlockedSignals blocked;
        g_out.mixer = std::thread(run_mixer, sink, output);
    } catch (...) {
        sink->close(output);
        return false;
    }
    g_out.sink = sink;
    g_out.output = output;
    return true;
}

// Called with lifeLock held, when the last device closes.
void stop_output() {
    if (!g_out.mixer.joinable()) return;
    {
        std::lock_guard lock(g_out.mixerLock);
        g_out.mixerStopping = true;
    }
    g_out.mixerWake.notify_all();
    g_out.mixer.join();
    g_out.sink->close(g_out.output);
    g_out.sink = nullptr;
    g_out.output = nullptr;
}

}  // namespace

int wave_device_open(WaveDevice *device, const WaveFormat *format, std::uint32_t) {
    if (!device) return kInvalidParam;
    *device = nullptr;
    if (!format || format->wFormatTag != kWaveFormatPcm || format->nChannels != 1 ||
        format->nSamplesPerSec != std::uint32_t(kSampleRate) || format->wBitsPerSample != 16)
        return kInvalidParam;
    std::lock_guard life(g_out.lifeLock);
    if (g_out.openCount == kMaxDevices) return kAllocated;
    if (g_out.openCount == 0 && !start_output()) return kError;
    std::lock_guard lock(g_out.devicesLock);
    PlatformWaveDevice *free = g_out.devices;
    while (free->open) ++free;
    free->open = true;
    free->volume = kFullVolume;
    free->length = 0;
    free->position = 0;
    ++g_out.openCount;
    *device = free;
    return kOk;
}

int wave_device_prepare(WaveDevice device, WaveHeader *header, unsigned) {
    std::lock_guard lock(g_out.devicesLock);
    if (!valid_device(device)) return kInvalidHandle;
    if (!header) return kInvalidParam;
    header->dwFlags |= kWaveHeaderPrepared;
    return kOk;
}

int wave_device_unprepare(WaveDevice device, WaveHeader *header, unsigned) {
    std::lock_guard lock(g_out.devicesLock);
    if (!valid_device(device)) return kInvalidHandle;
    if (!header) return kInvalidParam;
    header->dwFlags &= ~kWaveHeaderPrepared;
    return kOk;
}

int wave_device_write(WaveDevice device, WaveHeader *header, unsigned) {
    std::lock_guard lock(g_out.devicesLock);
    if (!valid_device(device)) return kInvalidHandle;
    if (!header || !header->lpData || header->dwBufferLength > kMaxBufferBytes)
        return kInvalidParam;
    if (!(header->dwFlags & kWaveHeaderPrepared)) return kUnprepared;
    // The device keeps its own copy: the ring may refill the buffer while it
    // still sounds.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(header->lpData);
    const int length = int(header->dwBufferLength / 2);
    for (int i = 0; i < length; ++i)
        device->samples[i] = std::int16_t(std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    device->length = length;
    device->position = 0;
    log_call(device, WaveCallKind::Write, 0, bytes, header->dwBufferLength);
    return kOk;
}

int wave_device_reset(WaveDevice device) {
    std::lock_guard lock(g_out.devicesLock);
    if (!valid_device(device)) return kInvalidHandle;
    device->position = device->length;
    log_call(device, WaveCallKind::Reset, 0, nullptr, 0);
    return kOk;
}

int wave_device_set_volume(WaveDevice device, std::uint32_t volume) {
    std::lock_guard lock(g_out.devicesLock);
    if (!valid_device(device)) return kInvalidHandle;
    device->volume = volume;
    log_call(device, WaveCallKind::Volume, volume, nullptr, 0);
    return kOk;
}

int wave_device_close(WaveDevice device) {
    std::lock_guard life(g_out.lifeLock);
    {
        std::lock_guard lock(g_out.devicesLock);
        if (!valid_device(device)) return kInvalidHandle;
        if (device->position < device->length) return kStillPlaying;
        device->open = false;
    }
    if (--g_out.openCount == 0) stop_output();
    return kOk;
}

bool wave_device_sounding(WaveDevice device, const WaveHeader *) {
    std::lock_guard lock(g_out.devicesLock);
    if (!valid_device(device)) return false;
    log_call(device, WaveCallKind::Sounding, 0, nullptr, 0);
    return device->position < device->length;
}

void wave_test_use_recorder(bool on) {
    std::lock_guard life(g_out.lifeLock);
    std::lock_guard lock(g_out.devicesLock);
    g_out.recording = on;
    g_out.calls.clear();
}

void wave_test_use_sink(const WaveSink *sink) {
    std::lock_guard life(g_out.lifeLock);
    g_out.testSink = sink;
}

std::vector<WaveCall> wave_test_take_calls() {
    std::lock_guard lock(g_out.devicesLock);
    std::vector<WaveCall> calls;
    calls.swap(g_out.calls);
    return calls;
}

void wave_test_render(std::int16_t *out, int count) { mix(out, count); }

bool wave_test_mixer_running() {
    std::lock_guard life(g_out.lifeLock);
    return g_out.mixer.joinable();
}

#if !DECO_HAVE_ALSA
const WaveSink *system_wave_sink() { return nullptr; }
#endif

}  // namespace deco
