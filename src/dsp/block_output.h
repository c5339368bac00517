// The last step of a coded block: the exact transform with the store or the
// add of its result, clamped to 0..253.
#pragma once
#include <cstdint>

#include "dsp/kernel_types.h"

namespace deco {

// The clamped output alone, from a transformed block; the 16-bit sum of
// the add wraps before the clamp.
void store_clamped(const std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void add_clamped(const std::int16_t *block, std::uint8_t *dst, std::int32_t stride);

// The plain C references: exact_idct, then the output above; the block is
// left all zero.
void transform_store_c(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
void transform_add_c(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
// The SIMD versions are declared with the transform they are built on, in
// exact_idct.h.

// The store of a block whose only coefficient is the first, as
// transform_store_c would store it: one value, clamped, in every pixel. The
// first coefficient is cleared; the others must be zero.
void store_flat(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);

// Two blocks: the C reference, the SSE2 and the NEON versions run their one-block
// kernel on each; AVX2 transforms both at once (exact_idct.h).
template <BlockOutputFn kOneBlock>
void each_of_two(std::int16_t *blockA, std::int16_t *blockB, std::uint8_t *dstA, std::uint8_t *dstB,
                 std::int32_t stride) {
    kOneBlock(blockA, dstA, stride);
    kOneBlock(blockB, dstB, stride);
}
inline constexpr BlockPairOutputFn transform_store_pair_c = each_of_two<transform_store_c>;
inline constexpr BlockPairOutputFn transform_add_pair_c = each_of_two<transform_add_c>;

// A macroblock's four luma blocks: the C reference, SSE2, AVX2 and NEON
// run their two-block kernel on blocks 0 and 1, then on 2 and 3; AVX-512
// transforms all four at once (exact_idct.h).
template <BlockPairOutputFn kPair>
void each_pair_of_four(std::int16_t *blocks, std::uint8_t *dst, std::int32_t stride) {
    kPair(blocks, blocks + 64, dst, dst + 8, stride);
    std::uint8_t *const lower = dst + 8 * static_cast<std::ptrdiff_t>(stride);
    kPair(blocks + 128, blocks + 192, lower, lower + 8, stride);
}
inline constexpr BlockQuadOutputFn transform_store_quad_c = each_pair_of_four<transform_store_pair_c>;
inline constexpr BlockQuadOutputFn transform_add_quad_c = each_pair_of_four<transform_add_pair_c>;

}  // namespace deco
