// Keeps the audio waiting in the wave ring in step with the pictures waiting
// in the calling channel's picture ring: surplus audio is skipped, and audio
// that falls two buffers behind is paused until enough has gathered.
#include "audio/drift_control.h"

#include <atomic>
#include <cstdint>

#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"

namespace deco {

namespace {
constexpr std::int64_t kWaveBufferMs = 400;
}

bool audio_drift_step(AudioEngine *engine, DecoPlayer *player) {
    if (!player || std::atomic_ref<std::int32_t>(player->audioPlaying).load() == 0) return false;
    const std::int64_t slots = player->bufNum;
    const std::int64_t frameRate = player->frameRate;
    // Without a picture ring there is nothing to keep in step with, and a
    // rate of 0 or below gives no duration for the waiting pictures.
    if (slots <= 0 || frameRate <= 0) return false;
    const std::int64_t write = std::atomic_ref<std::int32_t>(player->ringWrite).load();
    const std::int64_t read = std::atomic_ref<std::int32_t>(player->ringRead).load();
    const std::int64_t lag = ((write - read) % slots + slots) % slots;
    // 64-bit, so that large rings and rates cannot overflow; within 32 bits
    // the quotient is the same.
    const std::int64_t lagBuffers = lag * 1000 / (frameRate * kWaveBufferMs);

    std::int32_t play = engine->waveRing.playIndex.load();
    std::int64_t surplus = 0;
    for (;;) {
        const std::int32_t fill = engine->waveRing.fillIndex.load();
        const std::int64_t queued = (fill - play + kWaveBuffers) % kWaveBuffers;
        surplus = queued - lagBuffers;
        if (surplus < -1) {
            engine->audioRun.store(0);
            return false;
        }
        if (surplus <= 0) return false;
        // Skip all surplus buffers but one; if the pacing step moved
        // playIndex meanwhile, measure again.
        const auto skipped = std::int32_t((play + surplus - 1) % kWaveBuffers);
        if (engine->waveRing.playIndex.compare_exchange_strong(play, skipped)) break;
    }
    std::int32_t stopped = 0;
    if (engine->audioRun.compare_exchange_strong(stopped, 1)) pacing_wake(engine);
    // A surplus of one buffer is kept: the position stays.
    return surplus > 1;
}

}  // namespace deco
