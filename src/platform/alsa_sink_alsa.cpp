// The mixer's output on ALSA's default PCM.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// ALSA 1.2.8's error.h declares snd_lib_error_set_local after its C block
// ends, so the whole header is read as C (the system headers it includes
// are already in).
extern "C" {
#include <alsa/asoundlib.h>
}

#include "platform/wave_sink.h"

namespace deco {

namespace {

constexpr unsigned kRate = 8000;
// Enough room that the mixer thread's wake-up jitter never starves the device.
constexpr unsigned kLatencyUs = 200000;

void quiet_error_handler(const char *, int, const char *, int, const char *, va_list) {}

// ALSA reports trouble (a missing device, a failing write) on stderr, and the
// library prints nothing. The handler is ALSA's per-thread one, set only for
// the library's own calls into ALSA: a host's process-wide handler, and the
// host's own ALSA calls on the same thread, are left as they are.
struct QuietAlsa {
    snd_local_error_handler_t previous = snd_lib_error_set_local(quiet_error_handler);
    ~QuietAlsa() { snd_lib_error_set_local(previous); }
};

void *alsa_open() {
    const QuietAlsa quiet;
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
    return pcm;
}

// A full buffer drops the chunk and an underrun is recovered; any other
// error (a device unplugged, a plugin whose file or pipe failed) ends the
// output.
bool alsa_write(void *output, const std::int16_t *samples, int count) {
    const QuietAlsa quiet;
    auto *pcm = static_cast<snd_pcm_t *>(output);
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(count));
    if (written == -EPIPE || written == -ESTRPIPE) {
        if (snd_pcm_recover(pcm, int(written), 1) < 0) return false;
        written = snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(count));
    }
    return written >= 0 || written == -EAGAIN || written == -EPIPE || written == -ESTRPIPE;
}

void alsa_close(void *output) {
    const QuietAlsa quiet;
    auto *pcm = static_cast<snd_pcm_t *>(output);
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
}

constexpr WaveSink kAlsaSink = {alsa_open, alsa_write, alsa_close};

}  // namespace

const WaveSink *system_wave_sink() { return &kAlsaSink; }

}  // namespace deco
