// The integer transform with AVX2: bit-exact with exact_idct. The SSE2
// version's arithmetic with all eight lines of a pass in one 256-bit
// register (lines 0..3 in the low half, 4..7 in the high half), so each
// pass takes half the multiplies and sums.
#include <immintrin.h>

#include "dsp/block_output.h"
#include "dsp/exact_idct.h"
#include "dsp/exact_idct_avx2_parts.h"
#include "dsp/exact_idct_x86_parts.h"

namespace deco {

namespace {

// Elements i of lines 0..7 interleaved with elements j, as 16-bit pairs.
inline __m256i pairs_of(__m128i i, __m128i j) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(i, j)), _mm_unpackhi_epi16(i, j), 1);
}

// Transforms the eight lines whose element i is held in v[i], lane by lane.
template <int Rounding, int Shift, int Bias>
inline void lines(__m128i v[8]) {
    const __m256i x04 = pairs_of(v[0], v[4]), x26 = pairs_of(v[2], v[6]);
    const __m256i x13 = pairs_of(v[1], v[3]), x57 = pairs_of(v[5], v[7]);
    const Sums sums = line_sums<Rounding>(x04, x26, x13, x57);
    __m256i low[8];
    for (int i = 0; i < 8; ++i) low[i] = rounded_low16<Shift, Bias>(sums.s[i]);
    for (int i = 0; i < 8; i += 2) {
        // Packed per half: lines 0..3 of i, of i + 1, 4..7 of i, of i + 1.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(low[i], low[i + 1]), 0xD8);
        v[i] = _mm256_castsi256_si128(packed);
        v[i + 1] = _mm256_extracti128_si256(packed, 1);
    }
}

// The transformed rows of the block in v, and the block cleared.
inline void transform_rows(std::int16_t *block, __m128i v[8]) {
    if (load_rows_sparse(block, v)) return;
    clear_rows(block);
    lines<0, 11, 1024>(v);
    transpose(v);
    lines<32, 20, 0>(v);
    transpose(v);
}

}  // namespace

void exact_idct_avx2(std::int16_t *block) {
    __m128i v[8];
    transform_rows(block, v);
    put_rows(v, block);
}

void transform_store_avx2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    store_rows_clamped(v, dst, stride);
}

void transform_add_avx2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    transform_rows(block, v);
    add_rows_clamped(v, dst, stride);
}

}  // namespace deco
