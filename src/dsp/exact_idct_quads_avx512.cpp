// The exact transform of a macroblock's four luma blocks at once with
// AVX-512, fused with their store or add: the two-block AVX2 version's
// arithmetic with block k in 128-bit lane k of every register. Every step
// works within 128-bit lanes, so four blocks cost about as much as two.
#include <immintrin.h>

#include "dsp/exact_idct.h"
#include "dsp/exact_idct_avx2_parts.h"
#include "dsp/exact_idct_x86_parts.h"

namespace deco {

namespace {

// The operations of the transform's line kernel and of its passes within
// 128-bit lanes (exact_idct_x86_parts.h) on 512-bit registers.
struct Avx512Ops {
    using V = __m512i;
    struct Sums {
        __m512i s[8];
    };
    static __m512i pair(int a, int b) {
        return _mm512_set1_epi32(std::int32_t(std::uint32_t(std::uint16_t(a)) | std::uint32_t(std::uint16_t(b)) << 16));
    }
    static __m512i splat(std::int32_t x) { return _mm512_set1_epi32(x); }
    static __m512i add(__m512i a, __m512i b) { return _mm512_add_epi32(a, b); }
    static __m512i sub(__m512i a, __m512i b) { return _mm512_sub_epi32(a, b); }
    static __m512i madd(__m512i a, __m512i b) { return _mm512_madd_epi16(a, b); }

    static __m512i unpacklo16(__m512i a, __m512i b) { return _mm512_unpacklo_epi16(a, b); }
    static __m512i unpackhi16(__m512i a, __m512i b) { return _mm512_unpackhi_epi16(a, b); }
    static __m512i unpacklo32(__m512i a, __m512i b) { return _mm512_unpacklo_epi32(a, b); }
    static __m512i unpackhi32(__m512i a, __m512i b) { return _mm512_unpackhi_epi32(a, b); }
    static __m512i unpacklo64(__m512i a, __m512i b) { return _mm512_unpacklo_epi64(a, b); }
    static __m512i unpackhi64(__m512i a, __m512i b) { return _mm512_unpackhi_epi64(a, b); }
    template <int N>
    static __m512i srai32(__m512i a) { return _mm512_srai_epi32(a, N); }
    template <int N>
    static __m512i slli32(__m512i a) { return _mm512_slli_epi32(a, N); }
    static __m512i packs32(__m512i a, __m512i b) { return _mm512_packs_epi32(a, b); }
    static __m512i blend_odd16(__m512i a, __m512i b) { return _mm512_mask_blend_epi16(0xAAAAAAAAu, a, b); }
};

// The transformed rows of the four blocks in v, block k in lane k, and the
// blocks cleared. The one-coefficient shortcut of the smaller versions is
// left out: four blocks of a macroblock that are all coded are seldom all
// that sparse.
inline void transform_quad(std::int16_t *blocks, __m512i v[8]) {
    for (int i = 0; i < 8; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 8 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 64 + 8 * i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 128 + 8 * i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 192 + 8 * i));
        v[i] = _mm512_inserti64x4(_mm512_castsi256_si512(halves(a, b)), halves(c, d), 1);
    }
    for (int k = 0; k < 8; ++k) _mm512_storeu_si512(blocks + 32 * k, _mm512_setzero_si512());
    transform_lanes<Avx512Ops>(v);
}

// Rows r of blocks 0 and 1 (one 16-byte row of the area) and of blocks 2
// and 3 (8 rows below), as 16-bit values in lanes 0..3.
inline __m512i pixels_of(const std::uint8_t *top, const std::uint8_t *bottom) {
    return _mm512_cvtepu8_epi16(halves(_mm_loadu_si128(reinterpret_cast<const __m128i *>(top)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom))));
}

// Rows r and r + 1 of the four blocks, 16-bit, clamped to 0..253 and
// stored. After the pack lane k holds block k's row r, then row r + 1; the
// permutation puts blocks 0 and 1 side by side in each row of the area.
inline void store_two_rows(__m512i upper, __m512i lower, std::uint8_t *top, std::uint8_t *bottom, std::int32_t stride) {
    const __m512i bytes = _mm512_min_epu8(_mm512_packus_epi16(upper, lower), _mm512_set1_epi8(char(253)));
    const __m512i rows = _mm512_permutexvar_epi64(_mm512_set_epi64(7, 5, 6, 4, 3, 1, 2, 0), bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(top), _mm512_castsi512_si128(rows));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(top + stride), _mm512_extracti32x4_epi32(rows, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bottom), _mm512_extracti32x4_epi32(rows, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bottom + stride), _mm512_extracti32x4_epi32(rows, 3));
}

}  // namespace

void transform_add_quad_avx512(std::int16_t *blocks, std::uint8_t *dst, std::int32_t stride) {
    __m512i v[8];
    transform_quad(blocks, v);
    std::uint8_t *bottom = dst + 8 * stride;
    for (int i = 0; i < 8; i += 2, dst += 2 * stride, bottom += 2 * stride) {
        // The 16-bit sums wrap, as the plain version's do.
        const __m512i upper = _mm512_add_epi16(v[i], pixels_of(dst, bottom));
        const __m512i lower = _mm512_add_epi16(v[i + 1], pixels_of(dst + stride, bottom + stride));
        store_two_rows(upper, lower, dst, bottom, stride);
    }
}

void transform_store_quad_avx512(std::int16_t *blocks, std::uint8_t *dst, std::int32_t stride) {
    __m512i v[8];
    transform_quad(blocks, v);
    std::uint8_t *bottom = dst + 8 * stride;
    for (int i = 0; i < 8; i += 2, dst += 2 * stride, bottom += 2 * stride) {
        store_two_rows(v[i], v[i + 1], dst, bottom, stride);
    }
}

}  // namespace deco
