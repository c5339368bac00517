// The pacing thread, woken every 400 ms, that hands one wave buffer per tick
// to its device.
#pragma once

namespace deco {

unsigned pacing_thread(void *parameter);
void tick_callback(void *user);

}  // namespace deco
