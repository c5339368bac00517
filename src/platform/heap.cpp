#include "platform/heap.h"

#include <atomic>
#include <cstdlib>

namespace deco {

namespace {
std::atomic<long> g_failCountdown{-1};
std::atomic<long> g_allocations{0};
}  // namespace

void *heap_alloc(std::size_t bytes) {
    long countdown = g_failCountdown.load(std::memory_order_relaxed);
    if (countdown >= 0) {
        if (countdown == 0) {
            g_failCountdown.store(-1, std::memory_order_relaxed);
            return nullptr;
        }
        g_failCountdown.store(countdown - 1, std::memory_order_relaxed);
    }
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // calloc gives a zeroed block; a request of 0 bytes still yields a block
    // so that a successful allocation is never mistaken for a failure.
    return std::calloc(bytes ? bytes : 1, 1);
}

void heap_free(void *block) { std::free(block); }

long heap_fail_after(long count) {
    g_failCountdown.store(count, std::memory_order_relaxed);
    return g_allocations.exchange(0, std::memory_order_relaxed);
}

}  // namespace deco
