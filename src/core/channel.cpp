#include "core/channel.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/frame_store.h"
#include "core/library.h"
#include "dsp/dispatch.h"
#include "platform/heap.h"

namespace deco {

std::uint8_t *allocate_ring(std::int32_t slots, std::int32_t slotBytes) {
    if (slots < 0 || slotBytes < 0) return nullptr;
    const std::uint64_t bytes = std::uint64_t(slots) * std::uint64_t(slotBytes);
    if (bytes > std::uint64_t(PTRDIFF_MAX)) return nullptr;
    return static_cast<std::uint8_t *>(heap_alloc(static_cast<std::size_t>(bytes)));
}

namespace {

void free_records() {
    for (DecoPlayer *&record : g_library.players) {
        heap_free(record);
        record = nullptr;
    }
}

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

}  // namespace

bool library_start() {
    for (int index = 0; index < kMaxPlayers; ++index) {
        auto *record = static_cast<DecoPlayer *>(heap_alloc(sizeof(DecoPlayer)));
        if (!record) {
            free_records();
            return false;
        }
        record->busy = 0;
        record->slot = -1;
        g_library.players[index] = record;
    }
    if (!audio_engine_start(&g_library.audio)) {
        free_records();
        return false;
    }
    g_library.kernels = kernel_table_for(active_cpu_flags());
    for (ChannelState &channel : g_library.channels) adpcm_reset(&channel.adpcm);
    return true;
}

int library_end() {
    for (int index = 0; index < kMaxPlayers; ++index) {
        if (g_library.players[index]->slot == index) channel_close(index);
    }
    const int status = audio_engine_stop(&g_library.audio);
    free_records();
    return status;
}

std::int32_t channel_open(std::int32_t width, std::int32_t height, std::int32_t frameRate,
                          std::int32_t bufNum, std::int32_t delayNum) {
    const std::int32_t slotBytes = picture_bytes(width, height);
    if (std::uint64_t(bufNum) * std::uint64_t(slotBytes) > std::uint64_t(PTRDIFF_MAX)) return -1;

    // The claim is one compare-and-exchange, so two hosts creating channels
    // at once never get the same record.
    int index = 0;
    for (; index < kMaxPlayers; ++index) {
        std::int32_t free = -1;
        if (std::atomic_ref<std::int32_t>(g_library.players[index]->slot).compare_exchange_strong(free, index)) {
            break;
        }
    }
    if (index == kMaxPlayers) return -1;
    DecoPlayer *player = g_library.players[index];
    ChannelState &channel = g_library.channels[index];

    player->blocksPerMb = 6;
    set_geometry(player, width, height);
    player->frameRate = frameRate;
    player->cursorRef = &player->cursor;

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
    if (store1) player->currentStore = frame_store_at(store1, width, height);
    if (store2) player->referenceStore = frame_store_at(store2, width, height);
    player->maskBlock = static_cast<std::uint8_t *>(heap_alloc(kMaskBlockBytes));
    if (player->maskBlock) {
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
        std::atomic_ref<std::int32_t>(player->slot).store(-1);
        return -1;
    }
    channel.ringSlotBytes = slotBytes;
    adpcm_reset(&channel.adpcm);
    forget_same_pixels(&channel.samePixels);

    player->bufNum = bufNum;
    player->delayNum = delayNum;
    player->dateChanged = 1;
    player->refilling = 1;
    player->ringWrite = 0;
    player->ringRead = 0;
    player->ringBacklog = 0;
    player->audioPlaying = 0;
    player->titleChanged = 1;
    player->audioKind = 0;
    return index;
}

void channel_close(std::int32_t index) {
    DecoPlayer *player = g_library.players[index];
    player->busy = 0;
    std::atomic_ref<std::int32_t>(player->slot).store(-1);
    free_channel_blocks(player);
}

bool channel_resize(std::int32_t index, std::int32_t width, std::int32_t height) {
    DecoPlayer *player = g_library.players[index];
    ChannelState &channel = g_library.channels[index];
    const std::int32_t slotBytes = picture_bytes(width, height);
    if (slotBytes > channel.ringSlotBytes) {
        std::uint8_t *ring = allocate_ring(player->bufNum, slotBytes);
        if (!ring) return false;
        heap_free(player->ringMemory);
        player->ringMemory = ring;
        channel.ringSlotBytes = slotBytes;
        // The display thread reads the ring positions.
        std::atomic_ref<std::int32_t>(player->ringWrite).store(0);
        std::atomic_ref<std::int32_t>(player->ringRead).store(0);
        player->ringBacklog = 0;
    }
    set_geometry(player, width, height);
    restart_intake(player);
    player->currentStore = frame_store_at(player->currentStore.y, width, height);
    player->referenceStore = frame_store_at(player->referenceStore.y, width, height);
    player->reservedA = 0;
    return true;
}

}  // namespace deco
