#include "audio/pacing_thread.h"

#include <atomic>
#include <mutex>

#include "platform/thread.h"
#include "platform/timer.h"

namespace deco {

namespace {
constexpr int kTickMs = 400;
constexpr int kTickResolutionMs = 10;
// Without ticks the loop still turns every 2 s.
constexpr int kIdleWaitMs = 2000;

void pacing_step(AudioEngine *engine) {
    if (engine->audioRun.load()) wave_write_next(&engine->waveRing);
}

void tick_callback(void *event) { event_set(static_cast<PlatformEvent *>(event)); }
}  // namespace

PlatformTimer *pacing_timer_start(AudioEngine *engine) {
    return timer_start(kTickMs, kTickResolutionMs, tick_callback, engine->tickEvent);
}

void pacing_wake(AudioEngine *engine) {
    engine->wakeCount.fetch_add(1);
    event_set(engine->tickEvent);
}

// stopFlag is cleared before this thread starts: cleared here, a stop that
// came first would be lost and the thread never end.
unsigned pacing_thread(void *parameter) {
    auto *engine = static_cast<AudioEngine *>(parameter);
    PlatformEvent *tick = engine->tickEvent;
    for (;;) {
        {
            std::lock_guard lock(engine->stepLock);
            if (!engine->held.load()) pacing_step(engine);
        }
        event_wait(tick, kIdleWaitMs);
        event_reset(tick);
        if (engine->stopFlag.load()) return 0;
    }
}

void pacing_hold_for_test(AudioEngine *engine, bool hold) {
    std::lock_guard lock(engine->stepLock);
    engine->held.store(hold);
}

void pacing_step_for_test(AudioEngine *engine) {
    std::lock_guard lock(engine->stepLock);
    pacing_step(engine);
}

std::uint32_t pacing_wake_count_for_test(AudioEngine *engine) { return engine->wakeCount.load(); }

}  // namespace deco
