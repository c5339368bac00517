#include "core/library_lifecycle.h"

#include <atomic>
#include <mutex>

#include "core/channel.h"
#include "core/library.h"
#include "dsp/dispatch.h"
#include "platform/heap.h"

namespace deco {

namespace {

void set_record(std::int32_t index, DecoPlayer *record) {
    std::atomic_ref<DecoPlayer *>(g_library.players[index]).store(record, std::memory_order_relaxed);
}

void free_records() {
    for (std::int32_t index = 0; index < kMaxPlayers; ++index) {
        DecoPlayer *record = g_library.players[index];
        set_record(index, nullptr);
        heap_free(record);
    }
}

// Allocates the 64 records, starts the audio engine, fills the kernel table.
// False, with nothing left allocated, when any of it fails.
bool start_library() {
    for (std::int32_t index = 0; index < kMaxPlayers; ++index) {
        auto *record = static_cast<DecoPlayer *>(heap_alloc(sizeof(DecoPlayer)));
        if (!record) {
            free_records();
            return false;
        }
        record->busy = 0;
        record->slot = -1;
        set_record(index, record);
    }
    if (!audio_engine_start(&g_library.audio)) {
        free_records();
        return false;
    }
    g_library.kernels = kernel_table_for(active_cpu_flags());
    for (ChannelState &channel : g_library.channels) {
        adpcm_reset(&channel.adpcm);
        channel.recordUsed = false;
        channel.claimed.store(false);
    }
    return true;
}

// Takes each channel's locks in turn, so every call that holds one has
// returned, and closes the channels still open. `running` is already
// false: a call that takes a lock after this fails at once.
void close_every_channel() {
    for (std::int32_t index = 0; index < kMaxPlayers; ++index) {
        ChannelState &channel = g_library.channels[index];
        const ChannelLock decoding(channel.decodeLock);
        if (channel.claimed.load()) {
            channel_close(index);
        } else {
            const ChannelLock ring(channel.ringLock);
        }
    }
}

}  // namespace

std::int32_t library_init() {
    // Read before waiting: a start that ends while this call waits is the
    // one it waited for.
    const std::uint32_t startsSeen = g_library.startsTried.load();
    const std::lock_guard life(g_library.lifeLock);
    if (library_started()) return 0;
    if (g_library.startsTried.load() != startsSeen && g_library.lastStartFailed) return -1;
    const bool started = start_library();
    g_library.lastStartFailed = !started;
    g_library.startsTried.fetch_add(1);
    if (!started) return -1;
    g_library.running.store(true, std::memory_order_release);
    return 0;
}

std::int32_t library_clear() {
    const std::lock_guard life(g_library.lifeLock);
    if (!library_started()) return 0;
    g_library.running.store(false);
    close_every_channel();
    const std::int32_t status = audio_engine_stop(&g_library.audio);
    free_records();
    return status;
}

}  // namespace deco
