// G.721 32 kbit/s ADPCM: the decoder state and the frame decoder, as a C
// reference and an SSE2 version that give the same samples and states.
#pragma once
#include <cstdint>

#include "dsp/kernel_types.h"
#include "platform/arch.h"

namespace deco {

// G.721's decoder state. dq and sr hold the floating format:
// (exponent << 6) + mantissa, minus 1024 when negative (32 is +0).
// a, b, dq and sr lie in this order, each pair of eight 16-bit fields
// (a and b, dq and sr) side by side, as the SIMD version loads them.
struct AdpcmState {
    std::int32_t yl;     // locked (slow) scale factor
    std::int16_t yu;     // unlocked (fast) scale factor
    std::int16_t dms;    // short-term average of F(I)
    std::int16_t dml;    // long-term average of F(I)
    std::int16_t ap;     // speed control
    std::int16_t a[2];   // pole predictor coefficients A1, A2
    std::int16_t b[6];   // zero predictor coefficients B1..B6
    std::int16_t pk[2];  // signs (1 = negative) of the last two DQ + SEZ
    std::int16_t dq[6];  // last six quantised differences
    std::int16_t sr[2];  // last two reconstructed signals
    std::int8_t td;      // tone detect flag

    // Field by field: the padding bytes after td carry no state.
    friend bool operator==(const AdpcmState &, const AdpcmState &) = default;
};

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

}  // namespace deco
