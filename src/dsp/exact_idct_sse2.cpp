// The integer transform with SSE2: bit-exact with exact_idct. Each pass runs
// the eight lines side by side (pass 1 on the rows as they are, pass 2 on the
// transposed block); 16x16-bit products and 32-bit sums wrap exactly as the
// plain version's, so no shortcut is needed for equality.
#include <emmintrin.h>

#include "dsp/block_output.h"
#include "dsp/exact_idct.h"
#include "dsp/exact_idct_x86_parts.h"

namespace deco {

namespace {

inline __m128i pair(int a, int b) { return _mm_set_epi16(short(b), short(a), short(b), short(a), short(b), short(a), short(b), short(a)); }

// Keeps the low 16 bits of each 32-bit lane, as the plain version's store
// does, from sums shifted right by Shift: a shift by 20 or more leaves
// nothing outside them.
template <int Shift>
inline __m128i pack_low16(__m128i lo, __m128i hi) {
    if constexpr (Shift < 20) {
        lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
        hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    }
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
        v[i] = pack_low16<Shift>(_mm_srai_epi32(_mm_add_epi32(lo.s[i], bias), Shift),
                          _mm_srai_epi32(_mm_add_epi32(hi.s[i], bias), Shift));
    }
}

// The transformed rows of the block, in v.
inline void transform_rows(const std::int16_t *block, __m128i v[8]) {
    if (load_rows(block, v)) return;
    // Pass 1, vertical: row i holds element i of every column.
    lines<0, 11, 1024>(v);
    transpose(v);
    // Pass 2, horizontal, on the transposed rows.
    lines<32, 20, 0>(v);
    transpose(v);
}

}  // namespace

void exact_idct_sse2(std::int16_t *block) {
    __m128i v[8];
    transform_rows(block, v);
    put_rows(v, block);
}

void transform_store_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    clear_rows(block);
    store_rows_clamped(v, dst, stride);
}

void transform_add_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    clear_rows(block);
    add_rows_clamped(v, dst, stride);
}

}  // namespace deco
