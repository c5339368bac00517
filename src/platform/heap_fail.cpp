/*
 * Keeps three process-wide counters for the heap hooks: a countdown to one injected failure, the
 * requests let through, and the blocks in use.
 */
#include "platform/heap_fail.h"

#include <atomic>

#include "platform/heap.h"

namespace deco {

namespace {
std::atomic<long> g_failCountdown{-1};
std::atomic<long> g_allocations{0};
std::atomic<long> g_blocksInUse{0};
}  // namespace

bool heap_allocation_allowed() {
    long countdown = g_failCountdown.load(std::memory_order_relaxed);
    if (countdown >= 0) {
        // After heap_fail_after(2) the countdown runs 2, 1, 0: two requests pass, the third fails,
        // and -1 turns the injection off again.
        if (countdown == 0) {
            g_failCountdown.store(-1, std::memory_order_relaxed);
            return false;
        }
        g_failCountdown.store(countdown - 1, std::memory_order_relaxed);
    }
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void heap_count_block(int change) { g_blocksInUse.fetch_add(change, std::memory_order_relaxed); }

long heap_blocks_in_use() { return g_blocksInUse.load(std::memory_order_relaxed); }

long heap_fail_after(long count) {
    g_failCountdown.store(count, std::memory_order_relaxed);
    return g_allocations.exchange(0, std::memory_order_relaxed);
}

}  // namespace deco
