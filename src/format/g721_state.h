// The state of G.721's 32 kbit/s ADPCM decoder, which the library's decoder
// and the tool's encoder (which runs the decoder's steps to track it) share.
#pragma once
#include <cstdint>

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

// G.721's reset state.
inline constexpr AdpcmState kAdpcmInitialState = {
    34816, 544, 0, 0, 0, {0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0}, {32, 32, 32, 32, 32, 32}, {32, 32}, 0};

}  // namespace deco
