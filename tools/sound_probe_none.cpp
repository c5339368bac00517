#include "sound_probe.h"

namespace dtool {

// Built without ALSA, the library has no sound output on this system.
bool sound_device_available() { return false; }

}  // namespace dtool
