// Starting and ending the library while host threads may still be calling
// it: starts and ends run one at a time, and an end waits for the channel
// calls in progress before it frees anything.
#pragma once
#include <cstdint>

namespace deco {

// Deco_Init: 0 once the library is started (also by another caller), -1
// when this start, or the one it waited for, failed with nothing left
// allocated.
std::int32_t library_init();
// Deco_Clear: closes the channels still open, ends the audio and frees the
// records; the status of the last wave-device close, 0 when not started.
std::int32_t library_clear();

}  // namespace deco
