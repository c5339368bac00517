// The arithmetic the two AVX2 versions of the exact transform share: one
// pass of the one-dimensional kernel on eight 32-bit lanes, from the input
// elements interleaved in 16-bit pairs, and the step back to 16 bits.
// Internal linkage, as it is built with AVX2 in each file that includes it.
#pragma once
#include <immintrin.h>

#include <cstdint>

namespace deco {

namespace {

inline __m256i pair(int a, int b) {
    return _mm256_set1_epi32(std::int32_t(std::uint32_t(std::uint16_t(a)) | std::uint32_t(std::uint16_t(b)) << 16));
}

struct Sums {
    __m256i s[8];
};

// The sums of output elements 0..7 before the final rounding, from the
// pairs of input elements (0, 4), (2, 6), (1, 3) and (5, 7).
template <int Rounding>
inline Sums line_sums(__m256i x04, __m256i x26, __m256i x13, __m256i x57) {
    const __m256i r = _mm256_set1_epi32(Rounding << 14);
    const __m256i e0 = _mm256_add_epi32(_mm256_madd_epi16(x04, pair(16384, 16384)), r);
    const __m256i e1 = _mm256_add_epi32(_mm256_madd_epi16(x04, pair(16384, -16384)), r);
    const __m256i f0 = _mm256_madd_epi16(x26, pair(21407, 8867));
    const __m256i f1 = _mm256_madd_epi16(x26, pair(8867, -21407));
    const __m256i a0 = _mm256_add_epi32(e0, f0), a3 = _mm256_sub_epi32(e0, f0);
    const __m256i a1 = _mm256_add_epi32(e1, f1), a2 = _mm256_sub_epi32(e1, f1);
    const __m256i b0 = _mm256_add_epi32(_mm256_madd_epi16(x13, pair(22725, 19266)), _mm256_madd_epi16(x57, pair(12873, 4520)));
    const __m256i b1 = _mm256_add_epi32(_mm256_madd_epi16(x13, pair(19266, -4520)), _mm256_madd_epi16(x57, pair(-22725, -12873)));
    const __m256i b2 = _mm256_add_epi32(_mm256_madd_epi16(x13, pair(12873, -22725)), _mm256_madd_epi16(x57, pair(4520, 19266)));
    const __m256i b3 = _mm256_add_epi32(_mm256_madd_epi16(x13, pair(4520, -12873)), _mm256_madd_epi16(x57, pair(19266, -22725)));
    return {{_mm256_add_epi32(a0, b0), _mm256_add_epi32(a1, b1), _mm256_add_epi32(a2, b2), _mm256_add_epi32(a3, b3),
             _mm256_sub_epi32(a3, b3), _mm256_sub_epi32(a2, b2), _mm256_sub_epi32(a1, b1), _mm256_sub_epi32(a0, b0)}};
}

// A sum rounded with Bias and shifted right by Shift, with only its low 16
// bits kept, sign-extended, as the plain version's store does; a shift by
// 20 or more leaves nothing outside them.
template <int Shift, int Bias>
inline __m256i rounded_low16(__m256i sum) {
    const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(Bias)), Shift);
    if constexpr (Shift >= 20) return shifted;
    return _mm256_srai_epi32(_mm256_slli_epi32(shifted, 16), 16);
}

}  // namespace

}  // namespace deco
