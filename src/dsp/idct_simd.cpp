// The exported fast transforms. They must run on any processor the library
// loads on, so each name goes through a table chosen from the processor's
// features on first use, falling back to code with the same results.
#include "dsp/idct_simd.h"

#include "deco/deco.h"

namespace deco {

IdctSimdTable choose_idct_simd(int cpuFeatures) {
    IdctSimdTable table = {idct_mmx_c, idct_mmx_c, idct_sse2_c};
#if DECO_IDCT_HAVE_MMX
    if (cpuFeatures & CPU_MMX) {
        table.mmx = idct_mmx_simd;
        // idct_xmm and idct_mmx give the same results, so a processor
        // without the shuffle still gets MMX speed.
        table.xmm = (cpuFeatures & CPU_SSE) ? idct_xmm_simd : idct_mmx_simd;
    }
#endif
#if DECO_IDCT_X86
    if (cpuFeatures & CPU_SSE2) table.sse2 = idct_sse2_simd;
#endif
    return table;
}

const IdctSimdTable &idct_simd_active() {
    static const IdctSimdTable table = choose_idct_simd(check_cpu_features());
    return table;
}

#if !DECO_IDCT_HAVE_MMX
void empty_mmx_state() {}
#endif

}  // namespace deco

extern "C" {

DECO_API void DECO_CALL idct_mmx(int16_t *block) { deco::idct_simd_active().mmx(block); }

DECO_API void DECO_CALL idct_xmm(int16_t *block) { deco::idct_simd_active().xmm(block); }

DECO_API void DECO_CALL idct_sse2(int16_t *block) { deco::idct_simd_active().sse2(block); }

}  // extern "C"
