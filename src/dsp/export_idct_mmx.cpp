// idct_mmx: the row pass with 16-bit pair multiply-and-add into 32-bit sums,
// inputs spread by unpacking; the column pass four columns at a time with
// multiply-high and saturating 16-bit arithmetic. Leaves the MMX state in use.
#include "dsp/export_idct.h"

#if DECO_HAVE_MMX_INTRINSICS

#include "dsp/export_idct_tables.h"

#include "dsp/export_idct_mmx_registers.h"

namespace deco {
namespace {

// [v1, v0] from the two 32-bit lanes [v0, v1].
__m64 swap_lanes32(__m64 v) { return _mm_unpacklo_pi32(_mm_srli_si64(v, 32), v); }

// Computes the sums of row_pass two lanes at a time. The code only adds the products, so the minus
// signs of row_pass have to be in the table's weights. Both halves of the row are loaded before
// either is stored, which lets it work in place.
void row_mmx(std::int16_t *row, int i) {
    // Each entry holds eight weights: the first four serve outputs 0 and 1 (and 7 and 6), the four
    // from + 4 serve outputs 2 and 3 (and 5 and 4).
    const std::int16_t(*coef)[8] = kIdctMaddRows.coef[kIdctRowGroup[i]];
    const __m64 lo = mmx_load(row);      // x0 x1 x2 x3
    const __m64 hi = mmx_load(row + 4);  // x4 x5 x6 x7
    const __m64 t0 = _mm_unpacklo_pi16(lo, hi);    // x0 x4 x1 x5
    const __m64 t1 = _mm_unpackhi_pi16(lo, hi);    // x2 x6 x3 x7
    const __m64 even = _mm_unpacklo_pi16(t0, t1);  // x0 x2 x4 x6
    const __m64 odd = _mm_unpackhi_pi16(t0, t1);   // x1 x3 x5 x7
    // Each input pair fills both 32-bit lanes, so that one multiply-and-add yields its share of
    // two different sums.
    const __m64 x02 = _mm_unpacklo_pi32(even, even);
    const __m64 x46 = _mm_unpackhi_pi32(even, even);
    const __m64 x13 = _mm_unpacklo_pi32(odd, odd);
    const __m64 x57 = _mm_unpackhi_pi32(odd, odd);
    const __m64 bias = mmx_load(kIdctRowBiasLanes.lanes[i]);

    // Lanes are [a0, a1]. The bias goes into the a terms alone and so reaches both a + b and a -
    // b.
    const __m64 a01 = _mm_add_pi32(_mm_add_pi32(_mm_madd_pi16(x02, mmx_load(coef[kPairX0X2])),
                                                _mm_madd_pi16(x46, mmx_load(coef[kPairX4X6]))),
                                   bias);
    const __m64 a23 = _mm_add_pi32(_mm_add_pi32(_mm_madd_pi16(x02, mmx_load(coef[kPairX0X2] + 4)),
                                                _mm_madd_pi16(x46, mmx_load(coef[kPairX4X6] + 4))),
                                   bias);
    const __m64 b01 = _mm_add_pi32(_mm_madd_pi16(x13, mmx_load(coef[kPairX1X3])),
                                   _mm_madd_pi16(x57, mmx_load(coef[kPairX5X7])));
    const __m64 b23 = _mm_add_pi32(_mm_madd_pi16(x13, mmx_load(coef[kPairX1X3] + 4)),
                                   _mm_madd_pi16(x57, mmx_load(coef[kPairX5X7] + 4)));

    const __m64 y01 = _mm_srai_pi32(_mm_add_pi32(a01, b01), 11);
    const __m64 y23 = _mm_srai_pi32(_mm_add_pi32(a23, b23), 11);
    // The lanes come out as [a2 - b2, a3 - b3], which is outputs 5 and 4, the reverse of memory
    // order; y76 likewise holds 7 and 6.
    const __m64 y54 = _mm_srai_pi32(_mm_sub_pi32(a23, b23), 11);
    const __m64 y76 = _mm_srai_pi32(_mm_sub_pi32(a01, b01), 11);
    mmx_store(row, _mm_packs_pi32(y01, y23));
    // The swaps restore the order 4, 5, 6, 7. The signed pack clamps to 16 bits, as saturate16
    // does in the plain version.
    mmx_store(row + 4, _mm_packs_pi32(swap_lanes32(y54), swap_lanes32(y76)));
}

// Handles the four columns starting at top, with rows 8 values apart. All eight rows are in
// registers before the first store, so the output can overwrite the input.
void columns4_mmx(std::int16_t *top) {
    const __m64 t1 = mmx_load(kIdctColumnConstants.t1);
    const __m64 t2 = mmx_load(kIdctColumnConstants.t2);
    const __m64 t3 = mmx_load(kIdctColumnConstants.t3);
    const __m64 c4 = mmx_load(kIdctColumnConstants.c4);
    const __m64 x0 = mmx_load(top), x1 = mmx_load(top + 8), x2 = mmx_load(top + 16), x3 = mmx_load(top + 24);
    const __m64 x4 = mmx_load(top + 32), x5 = mmx_load(top + 40), x6 = mmx_load(top + 48), x7 = mmx_load(top + 56);

    const __m64 tp17 = _mm_adds_pi16(_mm_mulhi_pi16(x7, t1), x1);
    const __m64 tm17 = _mm_subs_pi16(_mm_mulhi_pi16(x1, t1), x7);
    // x3 goes in before x5, as in idct_mmx_c; swapping them changes the result when the first
    // addition saturates.
    const __m64 tp35 = _mm_adds_pi16(_mm_adds_pi16(_mm_mulhi_pi16(x5, t3), x3), x5);
    const __m64 tm35 = _mm_subs_pi16(_mm_adds_pi16(_mm_mulhi_pi16(x3, t3), x3), x5);

    const __m64 b0 = _mm_adds_pi16(tp17, tp35);
    const __m64 b3 = _mm_subs_pi16(tm17, tm35);
    const __m64 u = _mm_subs_pi16(tp17, tp35);
    const __m64 v = _mm_adds_pi16(tm17, tm35);
    // b1 and b2 are (u + v) and (u - v) scaled by c4; the multiply-high leaves half the wanted
    // size, which adding m1 and m2 to themselves makes up.
    const __m64 m1 = _mm_mulhi_pi16(_mm_adds_pi16(u, v), c4);
    const __m64 m2 = _mm_mulhi_pi16(_mm_subs_pi16(u, v), c4);
    const __m64 b1 = _mm_adds_pi16(m1, m1);
    const __m64 b2 = _mm_adds_pi16(m2, m2);

    const __m64 tp26 = _mm_adds_pi16(_mm_mulhi_pi16(x6, t2), x2);
    const __m64 tm26 = _mm_subs_pi16(_mm_mulhi_pi16(x2, t2), x6);
    const __m64 tp04 = _mm_adds_pi16(x0, x4);
    const __m64 tm04 = _mm_subs_pi16(x0, x4);
    const __m64 a0 = _mm_adds_pi16(tp04, tp26);
    const __m64 a3 = _mm_subs_pi16(tp04, tp26);
    const __m64 a1 = _mm_adds_pi16(tm04, tm26);
    const __m64 a2 = _mm_subs_pi16(tm04, tm26);

    // The saturating add must come before the shift: it bounds the sum to 16 bits, so the stored
    // values lie in -512..511.
    mmx_store(top, _mm_srai_pi16(_mm_adds_pi16(a0, b0), 6));
    mmx_store(top + 8, _mm_srai_pi16(_mm_adds_pi16(a1, b1), 6));
    mmx_store(top + 16, _mm_srai_pi16(_mm_adds_pi16(a2, b2), 6));
    mmx_store(top + 24, _mm_srai_pi16(_mm_adds_pi16(a3, b3), 6));
    mmx_store(top + 32, _mm_srai_pi16(_mm_subs_pi16(a3, b3), 6));
    mmx_store(top + 40, _mm_srai_pi16(_mm_subs_pi16(a2, b2), 6));
    mmx_store(top + 48, _mm_srai_pi16(_mm_subs_pi16(a1, b1), 6));
    mmx_store(top + 56, _mm_srai_pi16(_mm_subs_pi16(a0, b0), 6));
}

}  // namespace

// The two halves share no data, so their order is free. The block must already hold row-pass
// output.
void idct_columns_mmx(std::int16_t *block) {
    columns4_mmx(block);
    columns4_mmx(block + 4);
}

void idct_mmx_simd(std::int16_t *block) {
    for (int i = 0; i < 8; ++i) row_mmx(block + 8 * i, i);
    idct_columns_mmx(block);
}

// MMX registers overlap the x87 stack; until this marks them empty, x87 code finds its stack full
// and can yield NaNs.
void empty_mmx_state() { _mm_empty(); }

}  // namespace deco
#if DECO_IDCT_REAL_MMX
#pragma GCC pop_options
#endif
#endif
