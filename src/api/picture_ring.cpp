// The ring of decoded pictures that the host takes out at an even rate
// after a playout delay.
#include <atomic>
#include <cstdint>

#include "api/frame_store.h"
#include "api/player_table.h"
#include "audio/drift_control.h"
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

// The open channel's record, or null with a null picture stored.
DecoPlayer *open_for_picture(std::int32_t index, std::uint8_t **picture) {
    DecoPlayer *player = open_player(index);
    if (!player) *picture = nullptr;
    return player;
}

}  // namespace

}  // namespace deco

using namespace deco;

extern "C" {

DECO_API int32_t DECO_CALL Deco_GetBufNum(int32_t index) {
    const DecoPlayer *player = open_player(index);
    return player ? player->bufNum : -1;
}

DECO_API int32_t DECO_CALL Deco_SetBufNum(int32_t index, int32_t bufNum) {
    DecoPlayer *player = open_player(index);
    if (!player || bufNum < 0) return -1;
    const std::int32_t slotBytes = picture_bytes(player->width, player->height);
    if (bufNum == player->bufNum) return 0;

    player->busy = 1;
    std::uint8_t *ring = allocate_ring(bufNum, slotBytes);
    if (!ring) {
        player->busy = 0;
        return -1;
    }
    std::uint8_t *oldRing = player->ringMemory;
    player->ringMemory = ring;
    g_playerTable.ringSlotBytes[index] = slotBytes;
    std::atomic_ref<std::int32_t>(player->ringWrite).store(0, std::memory_order_relaxed);
    store_ring_read(player, 0);
    player->ringBacklog = 0;
    player->bufNum = bufNum;
    heap_free(oldRing);
    player->busy = 0;
    return 0;
}

DECO_API int32_t DECO_CALL Deco_SetDelayNum(int32_t index, int32_t delayNum) {
    DecoPlayer *player = open_player(index);
    // A negative delay would move the read position beyond the newest picture.
    if (!player || delayNum < 0) return -1;
    if (delayNum == player->delayNum) return 0;
    const std::int32_t slots = player->bufNum;
    if (slots <= 0) return 0;

    player->delayNum = delayNum;
    const std::int32_t waiting = waiting_pictures(player, slots);
    if (waiting < delayNum) {
        player->refilling = 1;
        // Audio waits with the pictures until the ring has refilled.
        if (player->audioPlaying != 0) g_playerTable.audioRun = 0;
        return 0;
    }
    // Keep the newest delayNum pictures and drop the older ones.
    store_ring_read(player, (waiting + load_ring_read(player) - delayNum) % slots);
    audio_drift_step(player);
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetPicture(int32_t index, uint8_t **picture) {
    if (!picture) return -1;
    DecoPlayer *player = open_for_picture(index, picture);
    if (!player) return -1;

    const std::int32_t slots = player->bufNum;
    std::uint8_t *handedOut = nullptr;
    std::int32_t waiting = 0;
    if (slots == 0) {
        handedOut = player->currentStore.y;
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
        }
    }
    *picture = handedOut;
    if (handedOut) audio_drift_step(player);
    player->ringBacklog = waiting >= 1 ? waiting - 1 : 0;
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetCurPicture(int32_t index, uint8_t **picture) {
    if (!picture) return -1;
    DecoPlayer *player = open_for_picture(index, picture);
    if (!player) return -1;
    const std::int32_t slots = player->bufNum;
    if (slots == 0) {
        *picture = player->currentStore.y;
        return 0;
    }
    const std::int32_t read = load_ring_read(player);
    *picture = ring_slot(player, read == 0 ? slots - 1 : read - 1);
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetLastPicture(int32_t index, uint8_t **picture) {
    if (!picture) return -1;
    const DecoPlayer *player = open_for_picture(index, picture);
    if (player) *picture = player->currentStore.y;
    return 0;
}

}  // extern "C"
