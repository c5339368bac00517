// The library object: everything the library keeps between calls. Its one
// instance lives in static storage, zero at load, because the C interface
// has no handle to carry it.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/adpcm_decoder.h"
#include "audio/audio_engine.h"
#include "deco/deco.h"
#include "dsp/kernel_types.h"
#include "video/same_pixels.h"

namespace deco {

constexpr int kMaxPlayers = 64;

// What a channel keeps beside its record, out of the host's sight.
struct ChannelState {
    AdpcmState adpcm;
    // Slot size in bytes that the picture ring was allocated for, so that a
    // change to a larger picture size can replace the ring.
    std::int32_t ringSlotBytes;
    SamePixels samePixels;
};

struct Library {
    DecoPlayer *players[kMaxPlayers];
    ChannelState channels[kMaxPlayers];
    AudioEngine audio;
    KernelTable kernels;
    // The processor's CPU_* flags, probed on first use (-1 before), and the
    // flags the library may use: all but those a test switched off.
    std::atomic<int> probedCpuFlags{-1};
    std::atomic<int> cpuMask{-1};
};

extern Library g_library;

// True between Deco_Init and Deco_Clear.
bool library_started();

// The record of an open channel, or null for an index outside 0..63, a free
// channel, or a library that is not started.
DecoPlayer *open_player(std::int32_t index);

// The processor's flags with the mask applied: what the dispatch may use.
int active_cpu_flags();
// Test hook, as a decoder's --cpumask: only the flags in `mask` are used
// from now on (-1: all, 0: the C references); the kernel table is refilled
// at once, so a test can switch between decodes.
void set_cpu_mask(int mask);

}  // namespace deco
