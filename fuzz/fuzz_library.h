// The library for the stream and script targets: started once per fuzzing
// process, and put back after each input into the state a fresh start
// gives, so that every input behaves the same alone as after any other.
// The pacing thread is held throughout: audio buffers are handed to the
// devices only when an input asks, so no run depends on the clock.
#pragma once

// Starts the library on the first call; false when it cannot be started.
bool fuzz_library_start();
// The C reference kernels (true) or the fastest ones (false).
void fuzz_use_reference_kernels(bool on);
// One pacing step, as a timer tick would give.
void fuzz_pacing_step();
// Deletes every channel and empties the audio output.
void fuzz_library_reset();
