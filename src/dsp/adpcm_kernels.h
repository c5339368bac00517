// G.721 32 kbit/s ADPCM: the decoder state and the frame decoder, as a C
// reference and an SSE2 version that give the same samples and states.
#pragma once
#include <cstdint>

#include "dsp/kernel_types.h"
#include "format/g721_state.h"
#include "platform/arch.h"

namespace deco {

// Decodes 160 bytes of code words (two a byte, low nibble first) into 320
// samples, 16-bit little-endian, advancing the state. codes and pcm must
// not overlap.
void adpcm_frame_c(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm);

// One code word 0..15 with the C reference's steps: returns the sample,
// the reconstructed signal x 4 saturated to 16 bits.
std::int16_t adpcm_step_c(int code, AdpcmState *state);

#if DECO_ARCH_X86
// The SSE2 version of adpcm_frame_c; call only on a processor with SSE2.
void adpcm_frame_sse2(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm);
#endif

#if DECO_ARCH_AARCH64
// The NEON version of adpcm_frame_c; call only on a processor with NEON.
void adpcm_frame_neon(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm);
#endif

}  // namespace deco
