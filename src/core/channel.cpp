#include "core/channel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/frame_store.h"
#include "core/library.h"
#include "platform/heap.h"

namespace deco {

std::uint8_t *allocate_ring(std::int32_t slots, std::int32_t slotBytes) {
    if (slots < 0 || slotBytes < 0) return nullptr;
    const std::uint64_t bytes = std::uint64_t(slots) * std::uint64_t(slotBytes);
    if (bytes > std::uint64_t(PTRDIFF_MAX)) return nullptr;
    return static_cast<std::uint8_t *>(heap_alloc(static_cast<std::size_t>(bytes)));
}

namespace {

void set_geometry(DecoPlayer *player, std::int32_t width, std::int32_t height) {
    player->width = width;
    player->height = height;
    player->mbCols = width / 16;
    player->mbRows = height / 16;
    player->chromaWidth = width / 2;
    player->chromaHeight = height / 2;
}

void restart_intake(DecoPlayer *player) {
    player->writeOffset = 0;
    player->unitStart = 0;
    player->cursor.data = player->inputBuffer;
    player->cursor.length = 0;
    player->cursor.bitPos = 0;
}

// Frees the blocks a channel owns; null pointers are skipped, so this also
// undoes a creation that failed half-way.
void free_channel_blocks(DecoPlayer *player) {
    heap_free(player->ringMemory);
    heap_free(player->inputBuffer);
    heap_free(player->currentStore.y);
    heap_free(player->referenceStore.y);
    heap_free(player->maskBlock);
    heap_free(player->adpcmFrames);
}

// Builds a fresh channel in the claimed record at `index`; false, with
// nothing left allocated, when a block cannot be had.
bool build_channel(std::int32_t index, std::int32_t width, std::int32_t height, std::int32_t frameRate,
                   std::int32_t bufNum, std::int32_t delayNum) {
    DecoPlayer *player = g_library.players[index];
    ChannelState &channel = g_library.channels[index];
    const std::int32_t slotBytes = picture_bytes(width, height);

    // Nothing of the channel that used this record before may show: every
    // field but the slot starts at zero. A record not yet used is zero from
    // the heap, and its untouched pages are left unmapped.
    static_assert(offsetof(DecoPlayer, slot) == 0 && offsetof(DecoPlayer, busy) == sizeof player->slot);
    if (channel.recordUsed) {
        std::memset(reinterpret_cast<std::uint8_t *>(player) + offsetof(DecoPlayer, busy), 0,
                    sizeof(DecoPlayer) - offsetof(DecoPlayer, busy));
    }
    channel.recordUsed = true;

    player->blocksPerMb = 6;
    set_geometry(player, width, height);
    player->frameRate = frameRate;
    player->cursorRef = &player->cursor;

    player->inputBuffer = static_cast<std::uint8_t *>(heap_alloc(kInputBufferBytes));
    restart_intake(player);
    auto *store1 = static_cast<std::uint8_t *>(heap_alloc(kFrameStoreBytes));
    auto *store2 = static_cast<std::uint8_t *>(heap_alloc(kFrameStoreBytes));
    if (store1) player->currentStore = frame_store_at(store1, width, height);
    if (store2) player->referenceStore = frame_store_at(store2, width, height);
    player->maskBlock = static_cast<std::uint8_t *>(heap_alloc(kMaskBlockBytes));
    if (player->maskBlock) {
        player->maskTable = player->maskBlock + 384;
        std::memset(player->maskTable, 0xFF, 128);
        std::memset(player->maskTable + 128, 0x00, 128);
    }
    player->ringMemory = allocate_ring(bufNum, slotBytes);
    player->adpcmFrames = static_cast<std::uint8_t *>(heap_alloc(kAdpcmBufferBytes));

    if (!player->inputBuffer || !store1 || !store2 || !player->maskBlock || !player->ringMemory ||
        !player->adpcmFrames) {
        free_channel_blocks(player);
        return false;
    }
    channel.ringSlotBytes = slotBytes;
    adpcm_reset(&channel.adpcm);
    counters_reset(&channel.counters);
    forget_same_pixels(&channel.samePixels);
    channel.escapeReading = {};
    channel.intraWait.enabled.store(false);
    intra_wait_restart(&channel.intraWait);

    player->bufNum = bufNum;
    player->delayNum = delayNum;
    player->dateChanged = 1;
    player->refilling = 1;
    player->titleChanged = 1;
    return true;
}

}  // namespace

std::int32_t channel_open(std::int32_t width, std::int32_t height, std::int32_t frameRate,
                          std::int32_t bufNum, std::int32_t delayNum) {
    const std::int32_t slotBytes = picture_bytes(width, height);
    if (std::uint64_t(bufNum) * std::uint64_t(slotBytes) > std::uint64_t(PTRDIFF_MAX)) return -1;

    // A record is claimed with both its locks held, and is open only once it
    // is whole, so no other call on that index sees it half-built; two hosts
    // creating channels at once never get the same record.
    // The search reads only the claimed flags: the records themselves are
    // looked at under the locks, while the library is known to be running.
    for (std::int32_t index = 0; index < kMaxPlayers; ++index) {
        ChannelState &channel = g_library.channels[index];
        if (channel.claimed.load()) continue;
        const ChannelLock decoding = lock_decoding(index);
        if (!decoding.owns_lock()) return -1;
        const ChannelLock ring(channel.ringLock);
        if (channel.claimed.load()) continue;
        if (!build_channel(index, width, height, frameRate, bufNum, delayNum)) return -1;
        channel.claimed.store(true);
        std::atomic_ref<std::int32_t>(g_library.players[index]->slot).store(index);
        return index;
    }
    return -1;
}

void channel_close(std::int32_t index) {
    DecoPlayer *player = g_library.players[index];
    const ChannelLock ring(g_library.channels[index].ringLock);
    std::atomic_ref<std::int32_t>(player->busy).store(0);
    std::atomic_ref<std::int32_t>(player->slot).store(-1);
    g_library.channels[index].claimed.store(false);
    free_channel_blocks(player);
}

bool channel_resize(std::int32_t index, std::int32_t width, std::int32_t height) {
    DecoPlayer *player = g_library.players[index];
    ChannelState &channel = g_library.channels[index];
    const std::int32_t slotBytes = picture_bytes(width, height);
    const bool newSize = width != player->width || height != player->height;
    // The new ring is made before the ring lock is taken, so that a display
    // thread waits only for the exchange.
    std::uint8_t *ring = nullptr;
    if (slotBytes > channel.ringSlotBytes) {
        ring = allocate_ring(player->bufNum, slotBytes);
        if (!ring) return false;
    }
    std::uint8_t *oldRing = nullptr;
    {
        const ChannelLock ringLock(channel.ringLock);
        std::atomic_ref<std::int32_t> busy(player->busy);
        if (ring) {
            busy.store(1);
            oldRing = player->ringMemory;
            player->ringMemory = ring;
            channel.ringSlotBytes = slotBytes;
        }
        // The pictures waiting are of the old size: handed out and read with
        // the new one they would be torn, so a new size empties the ring.
        if (newSize) {
            // The host may read the ring positions without a call.
            std::atomic_ref<std::int32_t>(player->ringWrite).store(0);
            std::atomic_ref<std::int32_t>(player->ringRead).store(0);
            player->ringBacklog = 0;
        }
        set_geometry(player, width, height);
        player->currentStore = frame_store_at(player->currentStore.y, width, height);
        player->referenceStore = frame_store_at(player->referenceStore.y, width, height);
        busy.store(0);
    }
    heap_free(oldRing);
    restart_intake(player);
    player->reservedA = 0;
    if (newSize) intra_wait_restart(&channel.intraWait);
    return true;
}

}  // namespace deco
