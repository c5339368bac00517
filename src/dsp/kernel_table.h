// The process-wide table of the transform and the eight motion-compensation
// kernels, filled once by Deco_Init.
#pragma once
#include <cstdint>

namespace deco {

using TransformFn = void (*)(std::int16_t *block);
using McKernelFn = void (*)(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                            std::int32_t srcStride, std::int32_t n);

struct KernelTable {
    TransformFn transform;
    McKernelFn rec, recc, rech, rechc, recv, recvc, rec4, rec4c;
};

extern KernelTable g_kernels;

void init_kernel_table();

// Test and fuzz switch: with true, the table (refilled at once) and the
// exported kernels use the plain C references instead of the SIMD versions.
void force_reference_kernels(bool on);

}  // namespace deco
