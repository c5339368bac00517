// idct_sse2: each row in one 128-bit register, the column pass on all eight
// columns at once. Same constants as idct_mmx; tp35 adds x5 before x3, which
// differs only where the first of those saturating additions saturates.
// Any alignment; no MMX registers.
#include "dsp/export_idct.h"

#if DECO_ARCH_X86
#include <emmintrin.h>

#include "dsp/export_idct_tables.h"

namespace deco {
namespace {

// Runs the row pass on each of the eight rows and keeps the results in registers, where the column
// pass picks them up directly; the block is written only at the very end. Tables are read with
// aligned loads and so must sit on 16-byte boundaries, while the block is read and written
// unaligned. The order of the saturating steps has to match idct_sse2_c for the results to agree.
__m128i load_table(const void *p) { return _mm_load_si128(static_cast<const __m128i *>(p)); }

// Returns the transformed row without storing it. i must be the row's place in the block, as it
// selects the weights and the bias.
__m128i row_sse2(const std::int16_t *row, int i) {
    const std::int16_t(*coef)[8] = kIdctMaddRows.coef[kIdctRowGroup[i]];
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row));
    // x0 x2 x1 x3 x4 x6 x5 x7, then each 32-bit pair broadcast.
    const __m128i pairs =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
    // With one pair repeated in all four lanes, a single multiply-and-add gives that pair's share
    // of four sums.
    const __m128i x02 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i x13 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i x46 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128i x57 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3));

    // Lanes are a0..a3, so a whole eight-weight table entry is used at once.
    const __m128i a = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(x02, load_table(coef[kPairX0X2])),
                                                  _mm_madd_epi16(x46, load_table(coef[kPairX4X6]))),
                                    load_table(kIdctRowBiasLanes.lanes[i]));
    const __m128i b = _mm_add_epi32(_mm_madd_epi16(x13, load_table(coef[kPairX1X3])),
                                    _mm_madd_epi16(x57, load_table(coef[kPairX5X7])));
    const __m128i y0123 = _mm_srai_epi32(_mm_add_epi32(a, b), 11);
    // a - b gives outputs 7, 6, 5, 4 from the lowest lane up.
    const __m128i y7654 = _mm_srai_epi32(_mm_sub_epi32(a, b), 11);
    // The shuffle reverses the lanes to 4, 5, 6, 7, and the pack clamps all eight values to 16
    // bits.
    return _mm_packs_epi32(y0123, _mm_shuffle_epi32(y7654, _MM_SHUFFLE(0, 1, 2, 3)));
}

}  // namespace

void idct_sse2_simd(std::int16_t *block) {
    const __m128i x0 = row_sse2(block, 0), x1 = row_sse2(block + 8, 1);
    const __m128i x2 = row_sse2(block + 16, 2), x3 = row_sse2(block + 24, 3);
    const __m128i x4 = row_sse2(block + 32, 4), x5 = row_sse2(block + 40, 5);
    const __m128i x6 = row_sse2(block + 48, 6), x7 = row_sse2(block + 56, 7);
    const __m128i t1 = load_table(kIdctColumnConstants.t1);
    const __m128i t2 = load_table(kIdctColumnConstants.t2);
    const __m128i t3 = load_table(kIdctColumnConstants.t3);
    const __m128i c4 = load_table(kIdctColumnConstants.c4);

    const __m128i tp17 = _mm_adds_epi16(_mm_mulhi_epi16(x7, t1), x1);
    const __m128i tm17 = _mm_subs_epi16(_mm_mulhi_epi16(x1, t1), x7);
    // x5 before x3 is the order idct_sse2_c gets by passing true.
    const __m128i tp35 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(x5, t3), x5), x3);
    // t3 times x3 plus x3 itself applies a factor of 1 + t3 / 65536, beyond the reach of one
    // signed multiply-high.
    const __m128i tm35 = _mm_subs_epi16(_mm_adds_epi16(_mm_mulhi_epi16(x3, t3), x3), x5);

    const __m128i b0 = _mm_adds_epi16(tp17, tp35);
    const __m128i b3 = _mm_subs_epi16(tm17, tm35);
    const __m128i u = _mm_subs_epi16(tp17, tp35);
    const __m128i v = _mm_adds_epi16(tm17, tm35);
    const __m128i m1 = _mm_mulhi_epi16(_mm_adds_epi16(u, v), c4);
    const __m128i m2 = _mm_mulhi_epi16(_mm_subs_epi16(u, v), c4);
    // Doubling after the multiply-high makes the factor c4 / 32768; doubling before it could
    // saturate and would round differently.
    const __m128i b1 = _mm_adds_epi16(m1, m1);
    const __m128i b2 = _mm_adds_epi16(m2, m2);

    const __m128i tp26 = _mm_adds_epi16(_mm_mulhi_epi16(x6, t2), x2);
    const __m128i tm26 = _mm_subs_epi16(_mm_mulhi_epi16(x2, t2), x6);
    // x0 and x4 enter unscaled, so this saturating pair is the first place where large row outputs
    // can clip.
    const __m128i tp04 = _mm_adds_epi16(x0, x4);
    const __m128i tm04 = _mm_subs_epi16(x0, x4);
    const __m128i a0 = _mm_adds_epi16(tp04, tp26);
    const __m128i a3 = _mm_subs_epi16(tp04, tp26);
    const __m128i a1 = _mm_adds_epi16(tm04, tm26);
    const __m128i a2 = _mm_subs_epi16(tm04, tm26);

    __m128i *out = reinterpret_cast<__m128i *>(block);
    // Rows 0..3 take a + b and rows 7..4 the matching a - b, each clamped and then shifted down
    // with no rounding term: a sum of -1 stays -1.
    _mm_storeu_si128(out + 0, _mm_srai_epi16(_mm_adds_epi16(a0, b0), 6));
    _mm_storeu_si128(out + 1, _mm_srai_epi16(_mm_adds_epi16(a1, b1), 6));
    _mm_storeu_si128(out + 2, _mm_srai_epi16(_mm_adds_epi16(a2, b2), 6));
    _mm_storeu_si128(out + 3, _mm_srai_epi16(_mm_adds_epi16(a3, b3), 6));
    _mm_storeu_si128(out + 4, _mm_srai_epi16(_mm_subs_epi16(a3, b3), 6));
    _mm_storeu_si128(out + 5, _mm_srai_epi16(_mm_subs_epi16(a2, b2), 6));
    _mm_storeu_si128(out + 6, _mm_srai_epi16(_mm_subs_epi16(a1, b1), 6));
    _mm_storeu_si128(out + 7, _mm_srai_epi16(_mm_subs_epi16(a0, b0), 6));
}

}  // namespace deco
#endif
