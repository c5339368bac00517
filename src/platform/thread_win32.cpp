// Threads and events on Win32. An event handle is handed out as the
// PlatformEvent pointer itself.
#include "platform/thread.h"

#include "platform/heap.h"

#include <windows.h>

namespace deco {

struct PlatformThread {
    HANDLE handle;
    ThreadProc proc;
    void *parameter;
};

namespace {

// CreateThread wants the system's calling convention; the library's thread
// procedures use the ordinary one.
DWORD WINAPI run_thread(LPVOID start) {
    auto *thread = static_cast<PlatformThread *>(start);
    return thread->proc(thread->parameter);
}

HANDLE event_handle(PlatformEvent *event) { return reinterpret_cast<HANDLE>(event); }

}  // namespace

PlatformThread *thread_start(ThreadProc proc, void *parameter) {
    auto *thread = heap_new_record<PlatformThread>();
    if (!thread) return nullptr;
    thread->proc = proc;
    thread->parameter = parameter;
    thread->handle = CreateThread(nullptr, 0, run_thread, thread, 0, nullptr);
    if (!thread->handle) {
        heap_delete_record(thread);
        return nullptr;
    }
    return thread;
}

void thread_join(PlatformThread *thread) {
    if (!thread) return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    heap_delete_record(thread);
}

std::uint32_t current_thread_id() { return GetCurrentThreadId(); }

void sleep_ms(int milliseconds) { Sleep(milliseconds < 0 ? 0 : DWORD(milliseconds)); }

PlatformEvent *event_create() {
    // Auto-reset, not signalled, unnamed.
    return reinterpret_cast<PlatformEvent *>(CreateEventA(nullptr, FALSE, FALSE, nullptr));
}

void event_destroy(PlatformEvent *event) {
    if (event) CloseHandle(event_handle(event));
}

void event_set(PlatformEvent *event) {
    if (event) SetEvent(event_handle(event));
}

void event_reset(PlatformEvent *event) {
    if (event) ResetEvent(event_handle(event));
}

bool event_wait(PlatformEvent *event, int timeoutMs) {
    if (!event) return false;
    const DWORD timeout = timeoutMs < 0 ? 0 : DWORD(timeoutMs);
    return WaitForSingleObject(event_handle(event), timeout) == WAIT_OBJECT_0;
}

}  // namespace deco
