// Threads, auto-reset events, sleeping and the thread id: the meanings of
// CreateThread, CreateEventA/SetEvent/ResetEvent/WaitForSingleObject, Sleep
// and GetCurrentThreadId.
#pragma once
#include <cstdint>

namespace deco {

struct PlatformThread;
struct PlatformEvent;

using ThreadProc = unsigned (*)(void *parameter);

// Starts `proc(parameter)` at once; null when no thread can be created.
PlatformThread *thread_start(ThreadProc proc, void *parameter);
// Waits for the thread to end and releases its handle.
void thread_join(PlatformThread *thread);

std::uint32_t current_thread_id();
void sleep_ms(int milliseconds);

// An auto-reset event, created not signalled; null on failure.
PlatformEvent *event_create();
void event_destroy(PlatformEvent *event);
void event_set(PlatformEvent *event);
void event_reset(PlatformEvent *event);
// Waits until the event is signalled (and resets it: auto-reset) or the
// time runs out. Returns true when it was signalled.
bool event_wait(PlatformEvent *event, int timeoutMs);

}  // namespace deco
