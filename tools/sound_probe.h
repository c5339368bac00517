// Whether the sound device the library plays through can be opened.
#pragma once
#include <string>

namespace dtool {

// Opens and closes ALSA's default playback device; false with the reason.
bool sound_device_present(std::string &why);

}  // namespace dtool
