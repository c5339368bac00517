#include "audio/pacing_thread.h"

#include <atomic>
#include <mutex>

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

// Taken only by the pacing thread, once per wake-up, and by the test hooks.
std::mutex g_stepLock;
std::atomic<bool> g_held{false};
std::atomic<std::uint32_t> g_wakeCount{0};

void pacing_step() {
    if (g_playerTable.audioRun.load()) wave_write_next();
}
}  // namespace

void tick_callback(void *user) { event_set(static_cast<PlatformEvent *>(user)); }

void pacing_wake() {
    g_wakeCount.fetch_add(1);
    event_set(g_playerTable.tickEvent);
}

// stopFlag is cleared by Deco_Init before this thread starts: cleared here,
// a Deco_Clear that came first would be lost and the thread never end.
unsigned pacing_thread(void *) {
    PlatformEvent *tick = g_playerTable.tickEvent;
    g_playerTable.timerId = timer_start(kTickMs, kTickResolutionMs, tick_callback, tick);
    if (g_playerTable.stopFlag.load()) return 0;
    for (;;) {
        {
            std::lock_guard lock(g_stepLock);
            if (!g_held.load()) pacing_step();
        }
        event_wait(tick, kIdleWaitMs);
        event_reset(tick);
        if (g_playerTable.stopFlag.load()) return 0;
    }
}

void pacing_hold_for_test(bool hold) {
    std::lock_guard lock(g_stepLock);
    g_held.store(hold);
}

void pacing_step_for_test() {
    std::lock_guard lock(g_stepLock);
    pacing_step();
}

std::uint32_t pacing_wake_count_for_test() { return g_wakeCount.load(); }

}  // namespace deco
