// Threads and events on the C++ standard library.
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/blocked_signals.h"
#include "platform/heap.h"

namespace deco {

struct PlatformThread {
    std::thread thread;
};

struct PlatformEvent {
    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;
};

PlatformThread *thread_start(ThreadProc proc, void *parameter) {
    auto *handle = heap_new_record<PlatformThread>();
    if (!handle) return nullptr;
    try {
        const BlockedSignals blocked;
        handle->thread = std::thread([proc, parameter] { proc(parameter); });
    } catch (...) {
        // std::thread throws when the system cannot start a thread; the record then holds no
        // running thread and can be released.
        heap_delete_record(handle);
        return nullptr;
    }
    return handle;
}

void thread_join(PlatformThread *thread) {
    if (!thread) return;
    // The join must come before the record is deleted: destroying a std::thread that is still
    // joinable ends the program.
    if (thread->thread.joinable()) thread->thread.join();
    heap_delete_record(thread);
}

std::uint32_t current_thread_id() {
    // The standard thread id is opaque, so its hash, cut to 32 bits, serves as the number.
    return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

void sleep_ms(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PlatformEvent *event_create() { return heap_new_record<PlatformEvent>(); }

void event_destroy(PlatformEvent *event) { heap_delete_record(event); }

void event_set(PlatformEvent *event) {
    if (!event) return;
    {
        std::lock_guard lock(event->mutex);
        // The flag stays set until a wait or a reset clears it, so a set with nobody waiting is
        // kept; two sets before a wait count as one.
        event->set = true;
    }
    event->signalled.notify_one();
}

void event_reset(PlatformEvent *event) {
    if (!event) return;
    std::lock_guard lock(event->mutex);
    event->set = false;
}

bool event_wait(PlatformEvent *event, int timeoutMs) {
    if (!event) return false;
    std::unique_lock lock(event->mutex);
    // The flag is tested before sleeping and after each wake, so an earlier set returns at once
    // and a spurious wake does not end the wait.
    bool woken = event->signalled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [event] { return event->set; });
    // Cleared under the same lock that saw it set, so one set releases one waiter.
    if (woken) event->set = false;
    return woken;
}

}  // namespace deco
