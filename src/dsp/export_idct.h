// The exported fast 8x8 inverse transforms (idct_mmx, idct_xmm, idct_sse2):
// portable versions of their arithmetic, the SIMD versions, and the choice
// between them. The decoder never uses these; its own transform is exact_idct.
#pragma once
#include <cstdint>

#include "dsp/kernel_types.h"
#include "platform/arch.h"

namespace deco {

// The arithmetic of idct_mmx and idct_xmm in plain C.
void idct_mmx_c(std::int16_t *block);
// The arithmetic of idct_sse2 in plain C: the same but for the order of the
// two saturating additions that form tp35 in the column pass.
void idct_sse2_c(std::int16_t *block);

#if DECO_HAVE_MMX_INTRINSICS
// Need MMX; leave the MMX state in use.
void idct_mmx_simd(std::int16_t *block);
// Needs SSE (for the 16-bit shuffle); leaves the MMX state in use.
void idct_xmm_simd(std::int16_t *block);
// The column pass of the two above, on the row-pass output in place.
void idct_columns_mmx(std::int16_t *block);
#endif
#if DECO_ARCH_X86
// Needs SSE2; any alignment; no MMX registers.
void idct_sse2_simd(std::int16_t *block);
#endif

// Empties the MMX state (emms), for callers of idct_mmx/idct_xmm that use
// floating point afterwards. On x86 it needs a processor with MMX; where the
// build has no MMX code it does nothing.
void empty_mmx_state();

}  // namespace deco
