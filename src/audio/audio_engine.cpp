#include "audio/audio_engine.h"

#include "audio/pacing_thread.h"

namespace deco {

namespace {
// A buffer handed to its device sounds for 400 ms; the end waits at most
// this long for the last one.
constexpr int kMaxEndWaitMs = 460;
constexpr int kEndPollMs = 5;

void stop_timer(AudioEngine *engine) {
    if (PlatformTimer *timer = engine->timer.exchange(nullptr)) timer_stop(timer);
}

void wait_until_silent(const WaveRing *ring) {
    for (int waited = 0; waited < kMaxEndWaitMs && wave_sounding(ring); waited += kEndPollMs) sleep_ms(kEndPollMs);
}
}  // namespace

bool audio_engine_start(AudioEngine *engine) {
    wave_open(&engine->waveRing);
    engine->tickEvent = event_create();
    // The stop request is cleared before the thread exists, so that a stop
    // right after the start cannot be lost.
    engine->stopFlag = 0;
    // The timer is made here, before the thread, so that a start either has
    // both or fails with neither, and no timer is ever made on the thread
    // while the end of the library waits for it.
    engine->timer = engine->tickEvent ? pacing_timer_start(engine) : nullptr;
    engine->thread = engine->timer ? thread_start(pacing_thread, engine) : nullptr;
    if (engine->thread) return true;
    stop_timer(engine);
    event_destroy(engine->tickEvent);
    engine->tickEvent = nullptr;
    wave_close(&engine->waveRing);
    return false;
}

int audio_engine_stop(AudioEngine *engine) {
    engine->stopFlag = 1;
    stop_timer(engine);
    event_set(engine->tickEvent);
    thread_join(engine->thread);
    engine->thread = nullptr;
    // Nothing is written after the thread has ended: let what sounds finish.
    wait_until_silent(&engine->waveRing);
    // A later start begins with the audio off, as at load.
    engine->audioRun = 0;
    const int status = wave_close(&engine->waveRing);
    event_destroy(engine->tickEvent);
    engine->tickEvent = nullptr;
    return status;
}

}  // namespace deco
