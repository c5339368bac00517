// The C reference of the G.721 frame decoder: eight FMULTs one by one, as
// the shared steps give them.
#include "dsp/adpcm_kernels.h"
#include "format/g721_steps.h"

namespace deco {

std::int16_t adpcm_step_c(int code, AdpcmState *state) { return g721_step(code, state); }

void adpcm_frame_c(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm) {
    AdpcmState s = *state;
    for (int n = 0; n < 320; ++n) {
        const std::int16_t sample = g721_step((codes[n >> 1] >> (4 * (n & 1))) & 15, &s);
        pcm[2 * n] = static_cast<std::uint8_t>(sample & 0xFF);
        pcm[2 * n + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
    }
    *state = s;
}

}  // namespace deco
