// The pacing thread, woken every 400 ms, that hands one wave buffer per tick
// to its device.
#pragma once
#include <cstdint>

#include "audio/audio_engine.h"

namespace deco {

// The periodic timer that wakes the pacing thread through the engine's
// tick event; null when it cannot be had.
PlatformTimer *pacing_timer_start(AudioEngine *engine);
// The thread's body; its parameter is the AudioEngine.
unsigned pacing_thread(void *engine);
// Wakes the pacing thread at once, so that it writes the next waiting buffer.
void pacing_wake(AudioEngine *engine);

// Test hooks. While held, the pacing thread keeps waking but writes nothing;
// holding waits for a step in progress to end. The test then runs the steps.
void pacing_hold_for_test(AudioEngine *engine, bool hold);
void pacing_step_for_test(AudioEngine *engine);
// How often pacing_wake has been called.
std::uint32_t pacing_wake_count_for_test(AudioEngine *engine);

}  // namespace deco
