// Whether the system has a sound device the library's audio can play on,
// so that --play can say once that it plays nothing.
#pragma once

namespace dtool {

bool sound_device_available();

}  // namespace dtool
