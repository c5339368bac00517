// The arithmetic the two AVX2 versions of the exact transform share: the
// line kernel on eight 32-bit lanes and the step back to 16 bits.
// Internal linkage, as it is built with AVX2 in each file that includes it.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "dsp/exact_idct_lines.h"

namespace deco {

namespace {

// The operations of the transform's line kernel on 256-bit registers, and
// the 16-bit ones of the one-coefficient transform.
struct Avx2Ops {
    using V = __m256i;
    struct Sums {
        __m256i s[8];
    };
    static __m256i pair(int a, int b) {
        return _mm256_set1_epi32(std::int32_t(std::uint32_t(std::uint16_t(a)) | std::uint32_t(std::uint16_t(b)) << 16));
    }
    static __m256i splat(std::int32_t x) { return _mm256_set1_epi32(x); }
    static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
    static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
    static __m256i madd(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }

    static __m256i splat16(std::int16_t x) { return _mm256_set1_epi16(x); }
    static __m256i add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
    static __m256i mulhi16(__m256i a, __m256i b) { return _mm256_mulhi_epi16(a, b); }
    static __m256i mullo16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
    template <int N>
    static __m256i srli16(__m256i a) { return _mm256_srli_epi16(a, N); }
    template <int N>
    static __m256i slli16(__m256i a) { return _mm256_slli_epi16(a, N); }
    template <int N>
    static __m256i srai16(__m256i a) { return _mm256_srai_epi16(a, N); }
    static __m256i unpacklo16(__m256i a, __m256i b) { return _mm256_unpacklo_epi16(a, b); }
    static __m256i unpackhi16(__m256i a, __m256i b) { return _mm256_unpackhi_epi16(a, b); }
    static __m256i unpacklo32(__m256i a, __m256i b) { return _mm256_unpacklo_epi32(a, b); }
    static __m256i unpackhi32(__m256i a, __m256i b) { return _mm256_unpackhi_epi32(a, b); }
    static __m256i unpacklo64(__m256i a, __m256i b) { return _mm256_unpacklo_epi64(a, b); }
    static __m256i unpackhi64(__m256i a, __m256i b) { return _mm256_unpackhi_epi64(a, b); }
    template <int Order>
    static __m256i shuffle32(__m256i a) { return _mm256_shuffle_epi32(a, Order); }

    template <int N>
    static __m256i srai32(__m256i a) { return _mm256_srai_epi32(a, N); }
    template <int N>
    static __m256i slli32(__m256i a) { return _mm256_slli_epi32(a, N); }
    static __m256i packs32(__m256i a, __m256i b) { return _mm256_packs_epi32(a, b); }
    static __m256i blend_odd16(__m256i a, __m256i b) { return _mm256_blend_epi16(a, b, 0xAA); }
};

using Sums = Avx2Ops::Sums;

// One register from two halves, low in bits 0..127.
inline __m256i halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

template <int Rounding>
inline Sums line_sums(__m256i x04, __m256i x26, __m256i x13, __m256i x57) {
    return idct_line_sums<Avx2Ops, Rounding>(x04, x26, x13, x57);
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
