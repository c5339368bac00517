/*
 * Drives the library's process-wide audio engine and CPU mask, whose state would otherwise carry
 * over between inputs.
 */
#include "fuzz_library.h"

#include <cstring>
#include <mutex>

#include "audio/pacing_thread.h"
#include "audio/wave_ring.h"
#include "core/library.h"
#include "deco/deco.h"

bool fuzz_library_start() {
    // A failed start is kept too, so later calls return false without retrying.
    static const bool started = [] {
        if (Deco_Init() != 0) return false;
        deco::pacing_hold_for_test(&deco::g_library.audio, true);
        return true;
    }();
    return started;
}

void fuzz_use_reference_kernels(bool on) { deco::set_cpu_mask(on ? 0 : -1); }

void fuzz_pacing_step() { deco::pacing_step_for_test(&deco::g_library.audio); }

void fuzz_library_reset() {
    for (int index = 0; index < deco::kMaxPlayers; ++index) Deco_DeletePlayer(index);
    deco::AudioEngine &audio = deco::g_library.audio;
    audio.audioRun.store(0);
    deco::wave_stop_all(&audio.waveRing);
    Deco_SetVolume(0xFFFF);  // full, as the devices open
    // Held until the function returns, so the buffers are zeroed under their own lock.
    std::lock_guard lock(audio.waveRing.bufferLock);
    std::memset(audio.waveRing.buffers, 0, sizeof audio.waveRing.buffers);
    fuzz_use_reference_kernels(false);
}
