// Motion-compensation kernels: plain C references and their SIMD versions.
#pragma once
#include "dsp/kernel_table.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define DECO_MC_X86 1
#endif

namespace deco {

// The eight kernels in table order: rec, recc, rech, rechc, recv, recvc, rec4, rec4c.
constexpr int kMcKernelCount = 8;
extern const char *const kMcKernelNames[kMcKernelCount];

// The C reference of kernel i.
McKernelFn mc_kernel_c(int i);
// The SIMD version of kernel i, or null where the processor lacks it.
McKernelFn mc_kernel_simd(int i);
// The version the kernel table and the exported names use for kernel i:
// the SIMD one when there is one, unless the references are forced.
McKernelFn mc_kernel_best(int i);

#ifdef DECO_MC_X86
// The SSE2 version of kernel i; call only on a processor with SSE2.
McKernelFn mc_kernel_sse2(int i);
#endif

}  // namespace deco
