// Test hook of the wave-out layer: replaces the sound output by a recorder of
// the device calls and lets a test pull the mixed output itself.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/wave_sink.h"

namespace deco {

// Sounding: the device was asked whether its buffer still sounds.
enum class WaveCallKind { Write, Reset, Volume, Sounding };

struct WaveCall {
    int device;                      // 0.. in the order the devices were opened
    WaveCallKind kind;
    std::uint32_t volume;            // Volume: left in the low half, right in the high half
    std::int64_t microseconds;       // steady clock
    std::vector<std::uint8_t> bytes;  // Write: the buffer as handed over
};

// While on, devices opened from then on need no sound hardware, every call on
// them is logged, and no mixer thread runs: wave_test_render pulls the mix.
// Off (the default) gives the system's sound output again.
void wave_test_use_recorder(bool on);
// While set, devices opened from then on play through `sink` instead of the
// system's sound output, fed by the mixer thread; null undoes it.
void wave_test_use_sink(const WaveSink *sink);
// The calls logged since the last take, oldest first.
std::vector<WaveCall> wave_test_take_calls();
// Mixes the next `count` samples of every sounding device, as the mixer
// thread does for the sound output.
void wave_test_render(std::int16_t *out, int count);
// True while the mixer thread runs.
bool wave_test_mixer_running();

}  // namespace deco
