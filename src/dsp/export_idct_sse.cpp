// idct_xmm: idct_mmx with each row's inputs spread by the 16-bit shuffle of
// the SSE integer extensions, and the last four outputs put in order by one
// more shuffle. Same column pass; same results. Leaves the MMX state in use.
#include "dsp/export_idct.h"

#if DECO_HAVE_MMX_INTRINSICS

#include "dsp/export_idct_tables.h"

#include "dsp/export_idct_mmx_registers.h"
#include <xmmintrin.h>

namespace deco {
namespace {

void row_xmm(std::int16_t *row, int i) {
    const std::int16_t(*coef)[8] = kIdctMaddRows.coef[kIdctRowGroup[i]];
    const __m64 lo = mmx_load(row);
    const __m64 hi = mmx_load(row + 4);
    const __m64 x02 = _mm_shuffle_pi16(lo, _MM_SHUFFLE(2, 0, 2, 0));
    const __m64 x46 = _mm_shuffle_pi16(hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m64 x13 = _mm_shuffle_pi16(lo, _MM_SHUFFLE(3, 1, 3, 1));
    const __m64 x57 = _mm_shuffle_pi16(hi, _MM_SHUFFLE(3, 1, 3, 1));
    const __m64 bias = mmx_load(kIdctRowBiasLanes.lanes[i]);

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
    const __m64 y54 = _mm_srai_pi32(_mm_sub_pi32(a23, b23), 11);
    const __m64 y76 = _mm_srai_pi32(_mm_sub_pi32(a01, b01), 11);
    mmx_store(row, _mm_packs_pi32(y01, y23));
    // y5 y4 y7 y6 -> y4 y5 y6 y7
    mmx_store(row + 4, _mm_shuffle_pi16(_mm_packs_pi32(y54, y76), _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

void idct_xmm_simd(std::int16_t *block) {
    for (int i = 0; i < 8; ++i) row_xmm(block + 8 * i, i);
    idct_columns_mmx(block);
}

}  // namespace deco
#if DECO_IDCT_REAL_MMX
#pragma GCC pop_options
#endif
#endif
