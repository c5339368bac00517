// Library start and end, and opening, resizing and closing channels.
#include "api/player_table.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "api/frame_store.h"
#include "audio/adpcm_decoder.h"
#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"
#include "dsp/kernel_table.h"
#include "platform/heap.h"

namespace deco {

// Keeps a fixed table of channel records that exist from Deco_Init to Deco_Clear and hands them
// out as channels. A record is free while its slot word is -1 and open while that word equals its
// own index. Creating a channel claims the slot first and allocates the buffers afterwards;
// deleting gives both back. The table also holds the audio thread, its event and its timer, which
// start and end with the library.
PlayerTable g_playerTable;

// Entry 0 stands for the whole table, since Deco_Init either fills every entry or frees and nulls
// them all.
bool library_started() { return g_playerTable.players[0] != nullptr; }

DecoPlayer *open_player(std::int32_t index) {
    if (index < 0 || index >= kMaxPlayers || !library_started()) return nullptr;
    DecoPlayer *player = g_playerTable.players[index];
    return std::atomic_ref<std::int32_t>(player->slot).load(std::memory_order_relaxed) == index ? player : nullptr;
}

std::uint8_t *allocate_ring(std::int32_t slots, std::int32_t slotBytes) {
    if (slots < 0 || slotBytes < 0) return nullptr;
    // Both factors are widened first, so the product cannot wrap: 100 slots of 30,000,000 bytes
    // give 3,000,000,000, which a 32-bit build then refuses. Zero slots become a request for 0
    // bytes, and since Deco_CreatePlayer takes null as failure, that request must yield a non-null
    // block.
    const std::uint64_t bytes = std::uint64_t(slots) * std::uint64_t(slotBytes);
    if (bytes > std::uint64_t(PTRDIFF_MAX)) return nullptr;
    return static_cast<std::uint8_t *>(heap_alloc(static_cast<std::size_t>(bytes)));
}

namespace {

void free_records() {
    for (DecoPlayer *&record : g_playerTable.players) {
        heap_free(record);
        record = nullptr;
    }
}

// The divisions drop remainders, so callers check the size first; 352 x 288 gives 22 columns, 18
// rows and chroma of 176 x 144.
void set_geometry(DecoPlayer *player, std::int32_t width, std::int32_t height) {
    player->width = width;
    player->height = height;
    player->mbCols = width / 16;
    player->mbRows = height / 16;
    player->chromaWidth = width / 2;
    player->chromaHeight = height / 2;
}

// Discards whatever the input buffer holds. The buffer pointer is only stored, not read through,
// so Deco_CreatePlayer may call this before checking its allocation.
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

void stop_timer() {
    // The exchange gives the timer to one caller only, so the second call in Deco_Clear cannot
    // stop the same timer twice.
    if (PlatformTimer *timer = g_playerTable.timerId.exchange(nullptr)) timer_stop(timer);
}

}  // namespace

}  // namespace deco

using namespace deco;

extern "C" {

DECO_API int32_t DECO_CALL Deco_Init(void) {
    if (library_started()) return 0;
    for (int index = 0; index < kMaxPlayers; ++index) {
        auto *record = static_cast<DecoPlayer *>(heap_alloc(sizeof(DecoPlayer)));
        if (!record) {
            free_records();
            return -1;
        }
        record->busy = 0;
        record->slot = -1;
        g_playerTable.players[index] = record;
    }
    wave_open();
    g_playerTable.tickEvent = event_create();
    // The stop request is cleared before the thread exists, so that a
    // Deco_Clear right after this call cannot be lost.
    g_playerTable.stopFlag = 0;
    // Without an event no thread is started, so the single test below covers both failures.
    g_playerTable.audioThread =
        g_playerTable.tickEvent ? thread_start(pacing_thread, nullptr) : nullptr;
    if (!g_playerTable.audioThread) {
        event_destroy(g_playerTable.tickEvent);
        g_playerTable.tickEvent = nullptr;
        wave_close();
        free_records();
        return -1;
    }
    init_kernel_table();
    adpcm_reset();
    return 0;
}

DECO_API int32_t DECO_CALL Deco_Clear(void) {
    if (!library_started()) return 0;
    for (int index = 0; index < kMaxPlayers; ++index) {
        if (g_playerTable.players[index]->slot == index) Deco_DeletePlayer(index);
    }
    // The flag is set before the event, so that a thread woken by the event finds the request.
    g_playerTable.stopFlag = 1;
    stop_timer();
    event_set(g_playerTable.tickEvent);
    // A buffer handed to its device sounds for 400 ms; let it finish.
    sleep_ms(460);
    thread_join(g_playerTable.audioThread);
    g_playerTable.audioThread = nullptr;
    // A later Deco_Init starts with the audio off, as at load.
    g_playerTable.audioRun = 0;
    // The records go only after the join, when the audio thread can no longer reach them.
    free_records();
    const int status = wave_close();
    // The thread starts the timer itself; if it did so after the stop above,
    // that timer is stopped here.
    stop_timer();
    event_destroy(g_playerTable.tickEvent);
    g_playerTable.tickEvent = nullptr;
    return status;
}

DECO_API int32_t DECO_CALL Deco_CreatePlayer(int32_t width, int32_t height, int32_t frameRate,
                                             int32_t bufNum, int32_t delayNum) {
    if (!library_started() || !picture_size_valid(width, height) || bufNum < 0) return -1;
    const std::int32_t slotBytes = picture_bytes(width, height);
    if (std::uint64_t(bufNum) * std::uint64_t(slotBytes) > std::uint64_t(PTRDIFF_MAX)) return -1;

    // The claim is one compare-and-exchange, so two hosts creating channels
    // at once never get the same record.
    int index = 0;
    for (; index < kMaxPlayers; ++index) {
        // A failed exchange overwrites this with the slot value it found, so it must be -1 again
        // for each record.
        std::int32_t free = -1;
        if (std::atomic_ref<std::int32_t>(g_playerTable.players[index]->slot).compare_exchange_strong(free, index)) {
            break;
        }
    }
    if (index == kMaxPlayers) return -1;
    DecoPlayer *player = g_playerTable.players[index];

    player->blocksPerMb = 6;
    set_geometry(player, width, height);
    player->frameRate = frameRate;
    player->cursorRef = &player->cursor;

    // Records are reused and deletion leaves old pointers behind; without these nulls a failed
    // creation would free the previous channel's blocks again.
    player->ringMemory = nullptr;
    player->currentStore = {};
    player->referenceStore = {};
    player->maskBlock = nullptr;
    player->maskTable = nullptr;
    player->adpcmFrames = nullptr;

    player->inputBuffer = static_cast<std::uint8_t *>(heap_alloc(kInputBufferBytes));
    restart_intake(player);
    auto *store1 = static_cast<std::uint8_t *>(heap_alloc(kFrameStoreBytes));
    auto *store2 = static_cast<std::uint8_t *>(heap_alloc(kFrameStoreBytes));
    // The y pointer must stay the start of the block: it is what gets freed, and what a resize
    // lays the planes out from.
    if (store1) player->currentStore = frame_store_at(store1, width, height);
    if (store2) player->referenceStore = frame_store_at(store2, width, height);
    player->maskBlock = static_cast<std::uint8_t *>(heap_alloc(kMaskBlockBytes));
    if (player->maskBlock) {
        // Entries 0 to 127 become 0xFF and 128 to 255 become 0. The table starts inside the block,
        // so maskBlock is the pointer to free.
        player->maskTable = player->maskBlock + 384;
        std::memset(player->maskTable, 0xFF, 128);
        std::memset(player->maskTable + 128, 0x00, 128);
    }
    player->reservedA = 0;
    player->ringMemory = allocate_ring(bufNum, slotBytes);
    player->adpcmFrames = static_cast<std::uint8_t *>(heap_alloc(kAdpcmBufferBytes));

    if (!player->inputBuffer || !store1 || !store2 || !player->maskBlock || !player->ringMemory ||
        !player->adpcmFrames) {
        free_channel_blocks(player);
        // Released last, because another creation may claim the record from here on.
        std::atomic_ref<std::int32_t>(player->slot).store(-1);
        return -1;
    }
    g_playerTable.ringSlotBytes[index] = slotBytes;

    player->bufNum = bufNum;
    player->delayNum = delayNum;
    player->dateChanged = 1;
    // With a ring, Deco_GetPicture hands out null until delayNum pictures wait, for example five
    // with a delay of 5.
    player->refilling = 1;
    player->ringWrite = 0;
    player->ringRead = 0;
    player->ringBacklog = 0;
    player->audioPlaying = 0;
    player->titleChanged = 1;
    player->audioKind = 0;
    return index;
}

DECO_API void DECO_CALL Deco_DeletePlayer(int32_t index) {
    DecoPlayer *player = open_player(index);
    if (!player) return;
    player->busy = 0;
    std::atomic_ref<std::int32_t>(player->slot).store(-1);
    free_channel_blocks(player);
}

DECO_API int32_t DECO_CALL Deco_ChangeVideoParam(int32_t index, int32_t width, int32_t height) {
    DecoPlayer *player = open_player(index);
    if (!player || !picture_size_valid(width, height)) return -1;
    const std::int32_t slotBytes = picture_bytes(width, height);
    // Compared with the allocated slot size, not the current picture size, so a ring that was kept
    // for a smaller picture still serves when the channel returns to the larger one.
    if (slotBytes > g_playerTable.ringSlotBytes[index]) {
        // Allocated before the old ring is freed, so a failure leaves the channel working at its
        // old size. A new ring starts empty and its waiting pictures are lost.
        std::uint8_t *ring = allocate_ring(player->bufNum, slotBytes);
        if (!ring) return -1;
        heap_free(player->ringMemory);
        player->ringMemory = ring;
        g_playerTable.ringSlotBytes[index] = slotBytes;
        // The display thread reads the ring positions.
        std::atomic_ref<std::int32_t>(player->ringWrite).store(0);
        std::atomic_ref<std::int32_t>(player->ringRead).store(0);
        player->ringBacklog = 0;
    }
    set_geometry(player, width, height);
    restart_intake(player);
    // The stores have a fixed size, so only their plane pointers are worked out anew.
    player->currentStore = frame_store_at(player->currentStore.y, width, height);
    player->referenceStore = frame_store_at(player->referenceStore.y, width, height);
    player->reservedA = 0;
    return 0;
}

// Unlike open_player this ignores the slot word, so a free channel's record is returned too. The
// pointer is good until Deco_Clear.
DECO_API DecoPlayer *DECO_CALL Deco_GetParam(int32_t index) {
    if (index < 0 || index >= kMaxPlayers || !library_started()) return nullptr;
    return g_playerTable.players[index];
}

}  // extern "C"
