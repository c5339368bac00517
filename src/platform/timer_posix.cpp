// A periodic timer on a thread of its own, ticking on the steady clock so
// that the ticks do not drift however long each callback takes.
#include "platform/timer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/blocked_signals.h"
#include "platform/heap.h"

namespace deco {

struct PlatformTimer {
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex; set once by timer_stop and never cleared.
    bool stopping = false;
    std::thread thread;
};

namespace {

void run_timer(PlatformTimer *timer, int periodMs, TimerCallback callback, void *user) {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(timer->mutex);
    for (;;) {
        // Counted from the last deadline, not from now: with a period of 20 ms and a callback of
        // 15 ms the ticks still fall at 20, 40 and 60. After an overrun the deadline has passed
        // and the wait returns at once.
        next += std::chrono::milliseconds(periodMs);
        if (timer->wake.wait_until(lock, next, [timer] { return timer->stopping; })) return;
        // Unlocked during the callback, so that timer_stop can set the flag meanwhile.
        lock.unlock();
        callback(user);
        lock.lock();
        if (timer->stopping) return;
    }
}

}  // namespace

PlatformTimer *timer_start(int periodMs, int resolutionMs, TimerCallback callback, void *user) {
    if (periodMs <= 0 || !callback) return nullptr;
    auto *timer = heap_new_record<PlatformTimer>();
    if (!timer) return nullptr;
    try {
        const BlockedSignals blocked;
        timer->thread = std::thread(run_timer, timer, periodMs, callback, user);
    } catch (...) {
        heap_delete_record(timer);
        return nullptr;
    }
    return timer;
}

void timer_stop(PlatformTimer *timer) {
    if (!timer) return;
    {
        std::lock_guard lock(timer->mutex);
        timer->stopping = true;
    }
    timer->wake.notify_all();
    // Waits out a callback in progress before the record is freed; the callback itself must
    // therefore not call timer_stop.
    if (timer->thread.joinable()) timer->thread.join();
    heap_delete_record(timer);
}

}  // namespace deco
