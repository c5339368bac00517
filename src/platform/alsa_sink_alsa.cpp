// The mixer's output on ALSA's default PCM.
#include <alsa/asoundlib.h>

#include <cerrno>

#include "platform/wave_sink.h"

namespace deco {

namespace {

constexpr unsigned kRate = 8000;
// Enough room that the mixer thread's wake-up jitter never starves the device.
constexpr unsigned kLatencyUs = 200000;

void quiet_error_handler(const char *, int, const char *, int, const char *, ...) {}

void *alsa_open() {
    // ALSA reports a missing device on stderr; the library prints nothing.
    const snd_lib_error_handler_t previous = snd_lib_error;
    snd_lib_error_set_handler(quiet_error_handler);
    snd_pcm_t *pcm = nullptr;
    // Non-blocking: a busy device fails the open instead of stalling it, and
    // a full device buffer drops a chunk instead of stalling the mixer.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        pcm = nullptr;
    } else if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                  kRate, 1, kLatencyUs) < 0) {
        snd_pcm_close(pcm);
        pcm = nullptr;
    }
    snd_lib_error_set_handler(previous);
    return pcm;
}

void alsa_write(void *output, const std::int16_t *samples, int count) {
    auto *pcm = static_cast<snd_pcm_t *>(output);
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(count));
    if (written == -EPIPE || written == -ESTRPIPE) {
        if (snd_pcm_recover(pcm, int(written), 1) == 0)
            snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(count));
    }
}

void alsa_close(void *output) {
    auto *pcm = static_cast<snd_pcm_t *>(output);
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
}

constexpr WaveSink kAlsaSink = {alsa_open, alsa_write, alsa_close};

}  // namespace

const WaveSink *system_wave_sink() { return &kAlsaSink; }

}  // namespace deco
