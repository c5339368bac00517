#include "audio/audio_engine.h"

#include "audio/pacing_thread.h"

namespace deco {

namespace {
void stop_timer(AudioEngine *engine) {
    if (PlatformTimer *timer = engine->timer.exchange(nullptr)) timer_stop(timer);
}
}  // namespace

bool audio_engine_start(AudioEngine *engine) {
    wave_open(&engine->waveRing);
    engine->tickEvent = event_create();
    // The stop request is cleared before the thread exists, so that a stop
    // right after the start cannot be lost.
    engine->stopFlag = 0;
    engine->thread = engine->tickEvent ? thread_start(pacing_thread, engine) : nullptr;
    if (engine->thread) return true;
    event_destroy(engine->tickEvent);
    engine->tickEvent = nullptr;
    wave_close(&engine->waveRing);
    return false;
}

int audio_engine_stop(AudioEngine *engine) {
    engine->stopFlag = 1;
    stop_timer(engine);
    event_set(engine->tickEvent);
    // A buffer handed to its device sounds for 400 ms; let it finish.
    sleep_ms(460);
    thread_join(engine->thread);
    engine->thread = nullptr;
    // A later start begins with the audio off, as at load.
    engine->audioRun = 0;
    const int status = wave_close(&engine->waveRing);
    // The thread starts the timer itself; if it did so after the stop above,
    // that timer is stopped here.
    stop_timer(engine);
    event_destroy(engine->tickEvent);
    engine->tickEvent = nullptr;
    return status;
}

}  // namespace deco
