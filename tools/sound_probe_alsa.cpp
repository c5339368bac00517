#include <alsa/asoundlib.h>

#include "sound_probe.h"

namespace dtool {

namespace {

void quiet_error_handler(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

bool sound_device_available() {
    // The same device the library opens; ALSA's own complaint is kept quiet.
    snd_lib_error_set_handler(quiet_error_handler);
    snd_pcm_t *pcm = nullptr;
    bool available = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0;
    if (available) snd_pcm_close(pcm);
    snd_lib_error_set_handler(nullptr);
    return available;
}

}  // namespace dtool
