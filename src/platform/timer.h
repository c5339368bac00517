// A periodic timer that calls a function on a thread of its own, with the
// meaning of timeSetEvent(..., TIME_PERIODIC) and timeKillEvent.
#pragma once

namespace deco {

struct PlatformTimer;

using TimerCallback = void (*)(void *user);

// Calls `callback(user)` every `periodMs` milliseconds, to within
// `resolutionMs`; null when the timer cannot be started.
PlatformTimer *timer_start(int periodMs, int resolutionMs, TimerCallback callback, void *user);
// Stops the timer; when it returns the callback runs no more.
void timer_stop(PlatformTimer *timer);

}  // namespace deco
