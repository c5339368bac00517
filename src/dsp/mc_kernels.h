// Motion-compensation kernels: plain C references and their SIMD versions.
#pragma once
#include "dsp/kernel_table.h"

namespace deco {

// The eight kernels in table order: rec, recc, rech, rechc, recv, recvc, rec4, rec4c.
constexpr int kMcKernelCount = 8;
extern const char *const kMcKernelNames[kMcKernelCount];

// The C reference of kernel i.
McKernelFn mc_kernel_c(int i);
// The SIMD version of kernel i, or null where the processor lacks it.
McKernelFn mc_kernel_simd(int i);

}  // namespace deco
