#include "audio/pacing_thread.h"

#include "api/player_table.h"
#include "audio/wave_ring.h"
#include "platform/thread.h"
#include "platform/timer.h"

namespace deco {

namespace {
constexpr int kTickMs = 400;
constexpr int kTickResolutionMs = 10;
// Without ticks the loop still turns every 2 s.
constexpr int kIdleWaitMs = 2000;
}  // namespace

void tick_callback(void *user) { event_set(static_cast<PlatformEvent *>(user)); }

unsigned pacing_thread(void *) {
    PlatformEvent *tick = g_playerTable.tickEvent;
    g_playerTable.timerId = timer_start(kTickMs, kTickResolutionMs, tick_callback, tick);
    if (g_playerTable.stopFlag) return 0;
    for (;;) {
        if (g_playerTable.audioRun) wave_write_next();
        event_wait(tick, kIdleWaitMs);
        event_reset(tick);
        if (g_playerTable.stopFlag) return 0;
    }
}

}  // namespace deco
