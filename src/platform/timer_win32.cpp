// The periodic timer on winmm's multimedia timer.
#include "platform/timer.h"

#include "platform/heap.h"

#include <windows.h>
#include <mmsystem.h>

namespace deco {

struct PlatformTimer {
    UINT id;
    TimerCallback callback;
    void *user;
};

namespace {

void CALLBACK on_tick(UINT, UINT, DWORD_PTR timer, DWORD_PTR, DWORD_PTR) {
    auto *self = reinterpret_cast<PlatformTimer *>(timer);
    self->callback(self->user);
}

}  // namespace

PlatformTimer *timer_start(int periodMs, int resolutionMs, TimerCallback callback, void *user) {
    if (periodMs <= 0 || !callback) return nullptr;
    auto *timer = heap_new_record<PlatformTimer>();
    if (!timer) return nullptr;
    timer->callback = callback;
    timer->user = user;
    // TIME_KILL_SYNCHRONOUS: once timeKillEvent returns no callback runs, so
    // the record can be freed right after it.
    timer->id = timeSetEvent(UINT(periodMs), UINT(resolutionMs < 0 ? 0 : resolutionMs), on_tick,
                             reinterpret_cast<DWORD_PTR>(timer),
                             TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (timer->id == 0) {
        heap_delete_record(timer);
        return nullptr;
    }
    return timer;
}

void timer_stop(PlatformTimer *timer) {
    if (!timer) return;
    timeKillEvent(timer->id);
    heap_delete_record(timer);
}

}  // namespace deco
