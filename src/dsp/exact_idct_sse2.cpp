// The integer transform with SSE2: bit-exact with exact_idct. Each pass runs
// the eight lines side by side (pass 1 on the rows as they are, pass 2 on the
// transposed block); 16x16-bit products and 32-bit sums wrap exactly as the
// plain version's, so no shortcut is needed for equality.
#include <emmintrin.h>

#include "dsp/exact_idct.h"
#include "dsp/exact_idct_lines.h"
#include "dsp/exact_idct_x86_parts.h"

namespace deco {

namespace {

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

// Transforms the eight lines whose element i is held in v[i], lane by lane.
template <int Rounding, int Shift, int Bias>
inline void lines(__m128i v[8]) {
    const Sse2Ops::Sums lo =
        idct_line_sums<Sse2Ops, Rounding>(_mm_unpacklo_epi16(v[0], v[4]), _mm_unpacklo_epi16(v[2], v[6]),
                                          _mm_unpacklo_epi16(v[1], v[3]), _mm_unpacklo_epi16(v[5], v[7]));
    const Sse2Ops::Sums hi =
        idct_line_sums<Sse2Ops, Rounding>(_mm_unpackhi_epi16(v[0], v[4]), _mm_unpackhi_epi16(v[2], v[6]),
                                          _mm_unpackhi_epi16(v[1], v[3]), _mm_unpackhi_epi16(v[5], v[7]));
    const __m128i bias = _mm_set1_epi32(Bias);
    for (int i = 0; i < 8; ++i) {
        v[i] = pack_low16<Shift>(_mm_srai_epi32(_mm_add_epi32(lo.s[i], bias), Shift),
                          _mm_srai_epi32(_mm_add_epi32(hi.s[i], bias), Shift));
    }
}

// The transformed rows of the block in v, and the block cleared.
inline void transform_rows(std::int16_t *block, __m128i v[8]) {
    if (load_rows_sparse(block, v)) return;
    clear_rows(block);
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
    store_rows_clamped(v, dst, stride);
}

void transform_add_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    add_rows_clamped(v, dst, stride);
}

}  // namespace deco
