// The decoder's own 8x8 inverse transform, bit-exact by definition; the
// exported fast transforms are another arithmetic (export_idct.h).
#pragma once
#include <cstdint>

#include "dsp/kernel_types.h"

namespace deco {

using ExactIdctFn = TransformFn;

// The plain C reference, in place.
void exact_idct(std::int16_t *block);
// The same results with SSE2 (built on x86 only).
void exact_idct_sse2(std::int16_t *block);
// And with AVX2 (built on x86-64 only).
void exact_idct_avx2(std::int16_t *block);
// And with NEON (built on 64-bit Arm only).
void exact_idct_neon(std::int16_t *block);

// The transform fused with the clamped store or add of its block
// (block_output.h has the C references), the block kept in registers
// between the two and left all zero: SSE2 (x86 only), AVX2 (x86-64 only),
// NEON (64-bit Arm only).
void transform_store_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void transform_add_sse2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void transform_store_avx2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void transform_add_avx2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void transform_store_neon(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void transform_add_neon(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
// Two blocks at once with AVX2, A in the low half of every register and B
// in the high half (x86-64 only).
void transform_store_pair_avx2(std::int16_t *blockA, std::int16_t *blockB, std::uint8_t *dstA, std::uint8_t *dstB,
                               std::int32_t stride);
void transform_add_pair_avx2(std::int16_t *blockA, std::int16_t *blockB, std::uint8_t *dstA, std::uint8_t *dstB,
                             std::int32_t stride);
// A macroblock's four luma blocks at once with AVX-512, block k in 128-bit
// lane k of every register (x86-64, where the build has AVX-512 kernels).
void transform_store_quad_avx512(std::int16_t *blocks, std::uint8_t *dst, std::int32_t stride);
void transform_add_quad_avx512(std::int16_t *blocks, std::uint8_t *dst, std::int32_t stride);

}  // namespace deco
