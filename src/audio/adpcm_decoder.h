// The G.721 32 kbit/s ADPCM decoder; each channel keeps a state of its own.
#pragma once
#include <cstdint>

namespace deco {

// G.721's decoder state. dq and sr hold the floating format:
// (exponent << 6) + mantissa, minus 1024 when negative (32 is +0).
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

// Puts the state into G.721's reset state.
void adpcm_reset(AdpcmState *state);
// Decodes 160 bytes (320 code words, low nibble first) into 320 samples,
// 16-bit little-endian, advancing the state. src and dst may overlap.
int adpcm_decode_frame(AdpcmState *state, const std::uint8_t *src, std::uint8_t *dst);
// One code word 0..15 (higher bits are ignored); returns the sample, the
// reconstructed signal x 4 saturated to 16 bits, and updates the state.
std::int16_t adpcm_decode_code(int code, AdpcmState *state);
// The state adpcm_reset gives.
AdpcmState adpcm_initial_state();

}  // namespace deco
