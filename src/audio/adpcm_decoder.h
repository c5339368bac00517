// The G.721 32 kbit/s ADPCM decoder; each channel keeps a state of its own.
#pragma once
#include <cstdint>

#include "dsp/adpcm_kernels.h"

namespace deco {

// Puts the state into G.721's reset state.
void adpcm_reset(AdpcmState *state);
// Decodes 160 bytes (320 code words, low nibble first) into 320 samples,
// 16-bit little-endian, advancing the state, with the given frame kernel
// (the decoder's is in the kernel table). src and dst may overlap.
int adpcm_decode_frame(AdpcmState *state, const std::uint8_t *src, std::uint8_t *dst,
                       AdpcmFrameFn kernel = adpcm_frame_c);
// One code word 0..15 (higher bits are ignored); returns the sample, the
// reconstructed signal x 4 saturated to 16 bits, and updates the state.
std::int16_t adpcm_decode_code(int code, AdpcmState *state);
// The state adpcm_reset gives.
AdpcmState adpcm_initial_state();

}  // namespace deco
