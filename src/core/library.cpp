/*
 * Holds the one library object and gates access to its channels. A caller takes a channel lock
 * through lock_decoding or lock_ring, then passes it to open_player, which yields the record only
 * while that channel is open. Processor flags are cached, masked and used to pick the kernel
 * table.
 */
#include "core/library.h"

#include "dsp/dispatch.h"
#include "platform/cpu_features.h"

namespace deco {

Library g_library;

bool library_started() { return g_library.running.load(std::memory_order_acquire); }

DecoPlayer *record_at(std::int32_t index) {
    return std::atomic_ref<DecoPlayer *>(g_library.players[index]).load(std::memory_order_relaxed);
}

namespace {

bool valid_index(std::int32_t index) { return index >= 0 && index < kMaxPlayers; }

// The end of the library clears `running` before it takes this lock, so a
// call that gets the lock after the end has passed sees it cleared.
ChannelLock lock_while_running(std::mutex &lock) {
    ChannelLock held(lock);
    // After this unlock owns_lock() is false, which open_player turns into null.
    if (!library_started()) held.unlock();
    return held;
}

}  // namespace

ChannelLock lock_decoding(std::int32_t index) {
    if (!valid_index(index)) return {};
    return lock_while_running(g_library.channels[index].decodeLock);
}

ChannelLock lock_ring(std::int32_t index) {
    if (!valid_index(index)) return {};
    return lock_while_running(g_library.channels[index].ringLock);
}

DecoPlayer *open_player(std::int32_t index, const ChannelLock &lock) {
    if (!lock.owns_lock()) return nullptr;
    DecoPlayer *player = g_library.players[index];
    // Relaxed order is enough: channel_open and channel_close store slot with both channel locks
    // held.
    return std::atomic_ref<std::int32_t>(player->slot).load(std::memory_order_relaxed) == index ? player : nullptr;
}

int active_cpu_flags() {
    int flags = g_library.probedCpuFlags.load(std::memory_order_relaxed);
    if (flags < 0) {
        flags = probe_cpu_flags();
        g_library.probedCpuFlags.store(flags, std::memory_order_relaxed);
    }
    return flags & g_library.cpuMask.load(std::memory_order_relaxed);
}

void set_cpu_mask(int mask) {
    // Stored first, because active_cpu_flags reads the mask back on the next line.
    g_library.cpuMask.store(mask);
    g_library.kernels = kernel_table_for(active_cpu_flags());
}

}  // namespace deco
