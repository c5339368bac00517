// The library-wide table of the 64 channel records and the words the audio
// side shares among all channels.
#pragma once
#include <atomic>
#include <cstdint>

#include "deco/deco.h"
#include "platform/thread.h"
#include "platform/timer.h"

namespace deco {

constexpr int kMaxPlayers = 64;

struct PlayerTable {
    DecoPlayer *players[kMaxPlayers];
    PlatformThread *audioThread;
    std::atomic<std::int32_t> stopFlag;
    std::atomic<std::int32_t> audioRun;
    PlatformEvent *tickEvent;
    std::atomic<PlatformTimer *> timerId;
    // Slot size in bytes that each channel's picture ring was allocated for,
    // so that a change to a larger picture size can replace the ring.
    std::int32_t ringSlotBytes[kMaxPlayers];
};

extern PlayerTable g_playerTable;

// True between Deco_Init and Deco_Clear.
bool library_started();

// The record of an open channel, or null for an index outside 0..63, a free
// channel, or a library that is not started.
DecoPlayer *open_player(std::int32_t index);

// A zero-filled ring of `slots` slots of `slotBytes` bytes, or null when the
// size overflows the address space or the memory cannot be had.
std::uint8_t *allocate_ring(std::int32_t slots, std::int32_t slotBytes);

}  // namespace deco
