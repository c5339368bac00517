// Where the mixed output of the wave-out devices goes: 8000 Hz, signed 16-bit,
// mono. The mixer calls these only from its own thread (open and close also
// from the thread that opens or closes the first or last device), never while
// holding a lock that a device call takes.
#pragma once
#include <cstdint>

namespace deco {

struct WaveSink {
    // A handle to the opened output, or null when there is none.
    void *(*open)();
    // Hands `count` samples over without waiting for them to sound; false
    // when the output has failed for good (the mixer then stops writing).
    bool (*write)(void *output, const std::int16_t *samples, int count);
    void (*close)(void *output);
};

// The system's sound output; null when the library is built without it.
const WaveSink *system_wave_sink();

}  // namespace deco
