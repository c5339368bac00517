// G.721 (1988) 32 kbit/s ADPCM decoder in the Recommendation's fixed-point
// form, with 16-bit linear output instead of A-law or mu-law. The steps are
// the frame kernels' (dsp/adpcm_kernels).
#include "audio/adpcm_decoder.h"

#include <cstring>

#include "format/unit_format.h"

namespace deco {

AdpcmState adpcm_initial_state() { return kAdpcmInitialState; }

void adpcm_reset(AdpcmState *state) { *state = kAdpcmInitialState; }

std::int16_t adpcm_decode_code(int code, AdpcmState *state) { return adpcm_step_c(code & 15, state); }

int adpcm_decode_frame(AdpcmState *state, const std::uint8_t *src, std::uint8_t *dst, AdpcmFrameFn kernel) {
    // A private copy, so that a caller decoding in place reads its codes intact.
    std::uint8_t codes[kAdpcmFrameBytes];
    std::memcpy(codes, src, sizeof codes);
    kernel(state, codes, dst);
    return 0;
}

}  // namespace deco
