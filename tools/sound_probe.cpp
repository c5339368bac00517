#include "sound_probe.h"

#include <alsa/asoundlib.h>

namespace dtool {

namespace {

// ALSA prints its own lines about a missing card; the caller says it once.
void quiet(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

bool sound_device_present(std::string &why) {
    snd_lib_error_set_handler(quiet);
    snd_pcm_t *pcm = nullptr;
    int result = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (result < 0) {
        why = snd_strerror(result);
        return false;
    }
    snd_pcm_close(pcm);
    return true;
}

}  // namespace dtool
