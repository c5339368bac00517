// Motion-compensation kernels: plain C references and their SIMD versions.
#pragma once
#include "dsp/kernel_types.h"
#include "platform/arch.h"

namespace deco {

// The eight kernels in table order: rec, recc, rech, rechc, recv, recvc, rec4, rec4c.
constexpr int kMcKernelCount = 8;
static_assert(sizeof(KernelTable::mc) / sizeof(McKernelFn) == kMcKernelCount);
extern const char *const kMcKernelNames[kMcKernelCount];

// The C reference of kernel i.
McKernelFn mc_kernel_c(int i);
// The C reference of the chroma pair for half-pixel flags f (0..3): the
// narrow kernel 2f + 1 on each plane.
McChromaFn mc_chroma_c(int f);

#if DECO_ARCH_X86
// The SSE2 version of kernel i; call only on a processor with SSE2.
McKernelFn mc_kernel_sse2(int i);
// Both planes in one register, a row of U in the low eight bytes and of V
// in the high eight; call only on a processor with SSE2.
McChromaFn mc_chroma_sse2(int f);
#endif

#if DECO_ARCH_AARCH64
// The NEON version of kernel i, and the chroma pair as on SSE2 (U in the
// low half of a register, V in the high); call only on a processor with NEON.
McKernelFn mc_kernel_neon(int i);
McChromaFn mc_chroma_neon(int f);
#endif

}  // namespace deco
