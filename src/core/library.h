// The library object: everything the library keeps between calls. Its one
// instance lives in static storage, zero at load, because the C interface
// has no handle to carry it.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/adpcm_decoder.h"
#include "audio/audio_engine.h"
#include "core/channel_counters.h"
#include "core/intra_wait.h"
#include "deco/deco.h"
#include "dsp/kernel_types.h"
#include "video/escape_reading.h"
#include "video/same_pixels.h"

namespace deco {

constexpr int kMaxPlayers = 64;

// What a channel keeps beside its record, out of the host's sight.
struct ChannelState {
    AdpcmState adpcm;
    // Slot size in bytes that the picture ring was allocated for, so that a
    // change to a larger picture size can replace the ring.
    std::int32_t ringSlotBytes;
    // The record has been open since the library started, so it is no
    // longer all zero as the heap gave it.
    bool recordUsed;
    // Calls on one channel may come from several host threads. The decode
    // lock is held through a unit's whole decode and by every call that
    // frees or changes the channel's blocks; the ring lock only for one copy
    // into the picture ring and by the calls that take pictures, so those
    // never wait for a decode. Taken in that order: decode, then ring.
    std::mutex decodeLock;
    std::mutex ringLock;
    // What happened on the channel since it was opened.
    ChannelCounters counters;
    // Held while the trailer writes the overlay fields of the record and
    // while Deco_GetOverlay copies them, so that a copy never mixes units.
    // Deco_GetOverlay takes it after the ring lock; the decoder never takes
    // the ring lock while holding it.
    std::mutex overlayLock;
    // Which macroblocks the two frame stores hold alike.
    SamePixels samePixels;
    // How the coefficient reader takes ESCAPE in the next picture.
    EscapeReading escapeReading;
    IntraWait intraWait;
    // True while the record is open, changed under both locks; read without
    // them by Deco_CreatePlayer's search for a free record, which must not
    // touch a record that Deco_Clear may be freeing.
    std::atomic<bool> claimed;
};

using ChannelLock = std::unique_lock<std::mutex>;

struct Library {
    // Written only by the start and the end, through atomic_ref, as
    // Deco_GetParam reads them without a lock.
    DecoPlayer *players[kMaxPlayers];
    ChannelState channels[kMaxPlayers];
    AudioEngine audio;
    KernelTable kernels;
    // The processor's CPU_* flags, probed on first use (-1 before), and the
    // flags the library may use: all but those a test switched off.
    std::atomic<int> probedCpuFlags{-1};
    std::atomic<int> cpuMask{-1};

    // True from a completed start to the beginning of the end. Every channel
    // call reads it once it holds a channel lock, and the end clears it
    // before it takes each channel's locks in turn: a call either finishes
    // before the end frees anything, or sees the library ended.
    std::atomic<bool> running;
    // Orders starts, ends and volume changes, which reach the devices.
    std::mutex lifeLock;
    // Starts tried so far, counted as each one ends, and whether the last one
    // failed: a start that waited for a failed one fails with it.
    std::atomic<std::uint32_t> startsTried;
    bool lastStartFailed;
};

extern Library g_library;

// True between Deco_Init and Deco_Clear.
bool library_started();
// The record of channel `index` (0..63) of a started library, read as
// Deco_GetParam reads it: without a lock.
DecoPlayer *record_at(std::int32_t index);

// The decode lock or the ring lock of channel `index`, held; an empty lock
// for an index outside 0..63 or a library that is not started (told once
// the lock is held, so that the end of the library waits for the call).
ChannelLock lock_decoding(std::int32_t index);
ChannelLock lock_ring(std::int32_t index);
// The record of channel `index` while `lock`, one of its locks, is held and
// the channel is open; null otherwise. Taken under the lock, the answer
// stands until the lock is released.
DecoPlayer *open_player(std::int32_t index, const ChannelLock &lock);

// The processor's flags with the mask applied: what the dispatch may use.
int active_cpu_flags();
// Test hook, as a decoder's --cpumask: only the flags in `mask` are used
// from now on (-1: all, 0: the C references); the kernel table is refilled
// at once, so a test can switch between decodes.
void set_cpu_mask(int mask);

}  // namespace deco
