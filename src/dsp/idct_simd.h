// The exported fast 8x8 inverse transforms (idct_mmx, idct_xmm, idct_sse2):
// portable versions of their arithmetic, the SIMD versions, and the choice
// between them. The decoder never uses these; its own transform is idct_int.
#pragma once
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define DECO_IDCT_X86 1
#else
#define DECO_IDCT_X86 0
#endif

// 64-bit MSVC has no 64-bit multimedia intrinsics.
#if DECO_IDCT_X86 && !(defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64))
#define DECO_IDCT_HAVE_MMX 1
#else
#define DECO_IDCT_HAVE_MMX 0
#endif

namespace deco {

using IdctFn = void (*)(std::int16_t *block);

// The arithmetic of idct_mmx and idct_xmm in plain C.
void idct_mmx_c(std::int16_t *block);
// The arithmetic of idct_sse2 in plain C: the same but for the order of the
// two saturating additions that form tp35 in the column pass.
void idct_sse2_c(std::int16_t *block);

#if DECO_IDCT_HAVE_MMX
// Need MMX; leave the MMX state in use.
void idct_mmx_simd(std::int16_t *block);
// Needs SSE (for the 16-bit shuffle); leaves the MMX state in use.
void idct_xmm_simd(std::int16_t *block);
// The column pass of the two above, on the row-pass output in place.
void idct_columns_mmx(std::int16_t *block);
#endif
#if DECO_IDCT_X86
// Needs SSE2; any alignment; no MMX registers.
void idct_sse2_simd(std::int16_t *block);
#endif

// Empties the MMX state (emms), for callers of idct_mmx/idct_xmm that use
// floating point afterwards. On x86 it needs a processor with MMX; where the
// build has no MMX code it does nothing.
void empty_mmx_state();

struct IdctSimdTable {
    IdctFn mmx, xmm, sse2;
};

// The versions the exported names use on a processor with these CPU_*
// flags: the fastest that the processor runs with the same results.
IdctSimdTable choose_idct_simd(int cpuFeatures);

// The table chosen for this processor, made on first use.
const IdctSimdTable &idct_simd_active();

}  // namespace deco
