// The library's audio output: the wave ring with its 20 devices, the pacing
// thread and the periodic timer that wakes it, and the words they share.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/wave_ring.h"
#include "platform/thread.h"
#include "platform/timer.h"

namespace deco {

struct AudioEngine {
    WaveRing waveRing;
    PlatformThread *thread;
    PlatformEvent *tickEvent;
    std::atomic<PlatformTimer *> timer;
    std::atomic<std::int32_t> stopFlag;
    // 1 while the pacing thread hands wave buffers to the devices.
    std::atomic<std::int32_t> audioRun;

    // Taken by the pacing thread once per wake-up, and by the test hooks.
    std::mutex stepLock;
    std::atomic<bool> held;
    std::atomic<std::uint32_t> wakeCount;
};

// Opens the devices and starts the pacing thread; false (with nothing left
// open) when the thread or its event cannot be had.
bool audio_engine_start(AudioEngine *engine);
// Stops the timer and the thread, lets what still sounds finish (at most
// 460 ms; at once when nothing sounds), closes the devices; returns the
// status of the last close of an opened device, 0 when none was opened.
int audio_engine_stop(AudioEngine *engine);

}  // namespace deco
