// The integer transform with SSE2: bit-exact with exact_idct. Each pass runs
// the eight lines side by side (pass 1 on the rows as they are, pass 2 on the
// transposed block); 16x16-bit products and 32-bit sums wrap exactly as the
// plain version's, so no shortcut is needed for equality.
#include <emmintrin.h>

#include "dsp/block_output.h"
#include "dsp/exact_idct.h"

namespace deco {

namespace {

inline __m128i pair(int a, int b) { return _mm_set_epi16(short(b), short(a), short(b), short(a), short(b), short(a), short(b), short(a)); }

// Keeps the low 16 bits of each 32-bit lane, as the plain version's store does.
inline __m128i pack_low16(__m128i lo, __m128i hi) {
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

struct Half {
    __m128i s[8];
};

// The one-dimensional kernel on four lines, from interleaved input pairs.
template <int Rounding>
inline Half line_sums(__m128i x04, __m128i x26, __m128i x13, __m128i x57) {
    const __m128i r = _mm_set1_epi32(Rounding << 14);
    const __m128i e0 = _mm_add_epi32(_mm_madd_epi16(x04, pair(16384, 16384)), r);
    const __m128i e1 = _mm_add_epi32(_mm_madd_epi16(x04, pair(16384, -16384)), r);
    const __m128i f0 = _mm_madd_epi16(x26, pair(21407, 8867));
    const __m128i f1 = _mm_madd_epi16(x26, pair(8867, -21407));
    const __m128i a0 = _mm_add_epi32(e0, f0), a3 = _mm_sub_epi32(e0, f0);
    const __m128i a1 = _mm_add_epi32(e1, f1), a2 = _mm_sub_epi32(e1, f1);
    const __m128i b0 = _mm_add_epi32(_mm_madd_epi16(x13, pair(22725, 19266)), _mm_madd_epi16(x57, pair(12873, 4520)));
    const __m128i b1 = _mm_add_epi32(_mm_madd_epi16(x13, pair(19266, -4520)), _mm_madd_epi16(x57, pair(-22725, -12873)));
    const __m128i b2 = _mm_add_epi32(_mm_madd_epi16(x13, pair(12873, -22725)), _mm_madd_epi16(x57, pair(4520, 19266)));
    const __m128i b3 = _mm_add_epi32(_mm_madd_epi16(x13, pair(4520, -12873)), _mm_madd_epi16(x57, pair(19266, -22725)));
    return {{_mm_add_epi32(a0, b0), _mm_add_epi32(a1, b1), _mm_add_epi32(a2, b2), _mm_add_epi32(a3, b3),
             _mm_sub_epi32(a3, b3), _mm_sub_epi32(a2, b2), _mm_sub_epi32(a1, b1), _mm_sub_epi32(a0, b0)}};
}

// Transforms the eight lines whose element i is held in v[i], lane by lane.
template <int Rounding, int Shift, int Bias>
inline void lines(__m128i v[8]) {
    const Half lo = line_sums<Rounding>(_mm_unpacklo_epi16(v[0], v[4]), _mm_unpacklo_epi16(v[2], v[6]),
                                        _mm_unpacklo_epi16(v[1], v[3]), _mm_unpacklo_epi16(v[5], v[7]));
    const Half hi = line_sums<Rounding>(_mm_unpackhi_epi16(v[0], v[4]), _mm_unpackhi_epi16(v[2], v[6]),
                                        _mm_unpackhi_epi16(v[1], v[3]), _mm_unpackhi_epi16(v[5], v[7]));
    const __m128i bias = _mm_set1_epi32(Bias);
    for (int i = 0; i < 8; ++i) {
        v[i] = pack_low16(_mm_srai_epi32(_mm_add_epi32(lo.s[i], bias), Shift),
                          _mm_srai_epi32(_mm_add_epi32(hi.s[i], bias), Shift));
    }
}

inline void transpose(__m128i v[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// The transformed rows of the block, in v. A block with only its first
// coefficient set comes out flat without the passes.
inline void transform_rows(const std::int16_t *block, __m128i v[8]) {
    for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * i));
    const __m128i ac = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_slli_si128(_mm_srli_si128(v[0], 2), 2), v[1]),
                                                 _mm_or_si128(v[2], v[3])),
                                    _mm_or_si128(_mm_or_si128(v[4], v[5]), _mm_or_si128(v[6], v[7])));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) == 0xFFFF) {
        const std::int16_t flat = std::int16_t((std::int16_t(block[0] * 8) + 32) >> 6);
        const __m128i row = _mm_set1_epi16(flat);
        for (int i = 0; i < 8; ++i) v[i] = row;
        return;
    }
    // Pass 1, vertical: row i holds element i of every column.
    lines<0, 11, 1024>(v);
    transpose(v);
    // Pass 2, horizontal, on the transposed rows.
    lines<32, 20, 0>(v);
    transpose(v);
}

inline __m128i clamp_253(__m128i v) {
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(253));
}

}  // namespace

void exact_idct_sse2(std::int16_t *block) {
    __m128i v[8];
    transform_rows(block, v);
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i *>(block + 8 * i), v[i]);
}

void transform_store_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    for (int i = 0; i < 8; ++i, dst += stride) {
        const __m128i pixels = clamp_253(v[i]);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(pixels, pixels));
    }
}

void transform_add_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i, dst += stride) {
        const __m128i pixels = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(dst)), zero);
        // The 16-bit sum wraps, as the plain version's does.
        const __m128i sum = clamp_253(_mm_add_epi16(v[i], pixels));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(sum, sum));
    }
}

}  // namespace deco
