#include "unit/picture_ring.h"

#include <atomic>
#include <cstdint>

#include "audio/drift_control.h"
#include "core/channel.h"
#include "core/library.h"
#include "format/unit_format.h"
#include "platform/heap.h"

namespace deco {

namespace {

// The write position is advanced by the decoding thread; acquiring it makes
// the slots it has filled visible here.
std::int32_t load_ring_write(DecoPlayer *player) {
    return std::atomic_ref<std::int32_t>(player->ringWrite).load(std::memory_order_acquire);
}

std::int32_t load_ring_read(DecoPlayer *player) {
    return std::atomic_ref<std::int32_t>(player->ringRead).load(std::memory_order_relaxed);
}

void store_ring_read(DecoPlayer *player, std::int32_t read) {
    std::atomic_ref<std::int32_t>(player->ringRead).store(read, std::memory_order_relaxed);
}

std::uint8_t *ring_slot(const DecoPlayer *player, std::int32_t slot) {
    return player->ringMemory +
           std::size_t(slot) * std::size_t(picture_bytes(player->width, player->height));
}

// Pictures waiting in a ring of `slots` > 0 slots.
std::int32_t waiting_pictures(DecoPlayer *player, std::int32_t slots) {
    return (load_ring_write(player) + slots - load_ring_read(player)) % slots;
}

}  // namespace

// The display thread reads the write position, so it is published only
// after the slot is filled. A ring of one slot never receives a picture:
// its only slot is the one being read. A delivery into a full ring leaves it
// counting none waiting: the waiting pictures are lost.
void ring_put_picture(DecoPlayer *player, ChannelState *channel, std::int32_t slotBytes, PictureCopyFn copy) {
    const std::int32_t slots = player->bufNum;
    if (slots < 2) return;
    std::atomic_ref<std::int32_t> ringWrite(player->ringWrite);
    const std::int32_t write = ringWrite.load(std::memory_order_relaxed);
    if ((write + slots - load_ring_read(player)) % slots == slots - 1) count_event(channel->counters.ringOverruns);
    count_event(channel->counters.picturesDelivered);
    copy(player->ringMemory + std::size_t(write) * std::size_t(slotBytes), player->currentStore.y,
         std::size_t(slotBytes));
    ringWrite.store(write + 1 < slots ? write + 1 : 0, std::memory_order_release);
}

std::uint8_t *ring_take_picture(DecoPlayer *player, ChannelState *channel) {
    const std::int32_t slots = player->bufNum;
    std::uint8_t *handedOut = nullptr;
    std::int32_t waiting = 0;
    if (slots == 0) {
        // Without a ring the newest decoded picture is handed out, unless the
        // channel waits for an intra picture.
        if (!channel->intraWait.waiting.load()) handedOut = player->currentStore.y;
    } else {
        waiting = waiting_pictures(player, slots);
        const std::int32_t read = load_ring_read(player);
        if (player->refilling != 0) {
            if (waiting >= player->delayNum) {
                player->refilling = 0;
                handedOut = ring_slot(player, read);
                store_ring_read(player, (read + 1) % slots);
            }
        } else if (waiting > 0) {
            // A full ring hands out its oldest picture and skips half the
            // ring after it, so that the writer cannot overrun the reader.
            const std::int32_t next = waiting >= slots - 1 ? (read + slots / 2) % slots : read;
            handedOut = ring_slot(player, read);
            store_ring_read(player, (next + 1) % slots);
            // The pictures that left the ring without being handed out (none
            // with two slots, where the skip comes back to the same one).
            const std::int32_t skipped = waiting - 1 - waiting_pictures(player, slots);
            if (skipped > 0) count_event(channel->counters.picturesSkippedByReader, std::uint64_t(skipped));
        }
    }
    if (handedOut) {
        count_event(channel->counters.picturesHandedOut);
        if (audio_drift_step(&g_library.audio, player)) count_event(channel->counters.driftCorrections);
    }
    player->ringBacklog = waiting >= 1 ? waiting - 1 : 0;
    return handedOut;
}

std::uint8_t *ring_current_picture(DecoPlayer *player) {
    const std::int32_t slots = player->bufNum;
    if (slots == 0) return player->currentStore.y;
    const std::int32_t read = load_ring_read(player);
    return ring_slot(player, read == 0 ? slots - 1 : read - 1);
}

void ring_set_delay(DecoPlayer *player, ChannelState *channel, std::int32_t delayNum) {
    if (delayNum == player->delayNum) return;
    const std::int32_t slots = player->bufNum;
    if (slots <= 0) return;

    player->delayNum = delayNum;
    const std::int32_t waiting = waiting_pictures(player, slots);
    if (waiting < delayNum) {
        player->refilling = 1;
        // Audio waits with the pictures until the ring has refilled. The
        // audio calls set audioPlaying under the decode lock, which this
        // call does not hold.
        if (std::atomic_ref<std::int32_t>(player->audioPlaying).load() != 0) g_library.audio.audioRun = 0;
        return;
    }
    // Keep the newest delayNum pictures and drop the older ones.
    store_ring_read(player, (waiting + load_ring_read(player) - delayNum) % slots);
    if (audio_drift_step(&g_library.audio, player)) count_event(channel->counters.driftCorrections);
}

bool ring_set_slots(std::int32_t index, std::int32_t slots) {
    DecoPlayer *player = g_library.players[index];
    ChannelState &channel = g_library.channels[index];
    const std::int32_t slotBytes = picture_bytes(player->width, player->height);
    if (slots == player->bufNum) return true;

    // Made before the ring lock is taken: a display thread waits only for
    // the exchange.
    std::uint8_t *ring = allocate_ring(slots, slotBytes);
    if (!ring) return false;
    std::uint8_t *oldRing = nullptr;
    {
        const ChannelLock ringLock(channel.ringLock);
        std::atomic_ref<std::int32_t> busy(player->busy);
        busy.store(1);
        oldRing = player->ringMemory;
        player->ringMemory = ring;
        channel.ringSlotBytes = slotBytes;
        std::atomic_ref<std::int32_t>(player->ringWrite).store(0, std::memory_order_relaxed);
        store_ring_read(player, 0);
        player->ringBacklog = 0;
        player->bufNum = slots;
        busy.store(0);
    }
    heap_free(oldRing);
    return true;
}

}  // namespace deco
