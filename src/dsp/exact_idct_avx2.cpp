// The integer transform with AVX2: bit-exact with exact_idct. The SSE2
// version's arithmetic with all eight lines of a pass in one 256-bit
// register (lines 0..3 in the low half, 4..7 in the high half), so each
// pass takes half the multiplies and sums.
#include <immintrin.h>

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

// The full transform of the block loaded in v, which is cleared.
inline void transform_loaded(std::int16_t *block, __m128i v[8]) {
    clear_rows(block);
    lines<0, 11, 1024>(v);
    transpose(v);
    lines<32, 20, 0>(v);
    transpose(v);
}

// Rows 2k and 2k + 1 of a block of at most one coefficient, `level` at
// raster index p, in the low and high half of rows[k], and the block
// cleared: impulse_column's values in the low half and the same moved on
// by one row in the high half, so that one shuffle picks two rows.
inline void one_coefficient_row_pairs(std::int16_t *block, std::size_t p, __m256i rows[4]) {
    const std::int16_t level = block[p];
    block[p] = 0;
    if (p == 0) {
        for (int k = 0; k < 4; ++k) rows[k] = _mm256_set1_epi16(flat_value(level));
        return;
    }
    const __m128i t = impulse_column<Sse2Ops>(impulse_of(p >> 3), _mm_set1_epi16(level));
    const __m256i both = halves(t, _mm_srli_si128(t, 2));
    const __m256i line = _mm256_broadcastsi128_si256(impulse_of(p & 7));
    const __m256i low = _mm256_unpacklo_epi16(both, both), high = _mm256_unpackhi_epi16(both, both);
    rows[0] = impulse_row<Avx2Ops>(line, _mm256_shuffle_epi32(low, 0x00));
    rows[1] = impulse_row<Avx2Ops>(line, _mm256_shuffle_epi32(low, 0xAA));
    rows[2] = impulse_row<Avx2Ops>(line, _mm256_shuffle_epi32(high, 0x00));
    rows[3] = impulse_row<Avx2Ops>(line, _mm256_shuffle_epi32(high, 0xAA));
}

// Rows r and r + 1 of the target as 16-bit values, in the low and high half.
inline __m256i pixel_row_pair(const std::uint8_t *row, std::int32_t stride) {
    return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + stride))));
}

// Four rows from two row pairs, clamped to 0..253: the pack gives rows 0
// and 2 in the low half, 1 and 3 in the high half.
inline void store_row_pairs(__m256i upper, __m256i lower, std::uint8_t *dst, std::int32_t stride) {
    const __m256i bytes = _mm256_min_epu8(_mm256_packus_epi16(upper, lower), _mm256_set1_epi8(char(253)));
    const __m128i even = _mm256_castsi256_si128(bytes), odd = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), even);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + stride), odd);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + 2 * stride), _mm_unpackhi_epi64(even, even));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + 3 * stride), _mm_unpackhi_epi64(odd, odd));
}

// The transform and its store (kAdd false) or add. A block of one
// coefficient keeps its rows in registers from the shortcut to the output,
// two rows to a register.
template <bool kAdd>
inline void transform_output(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    __m128i v[8];
    load_rows(block, v);
    std::size_t p;
    if (one_coefficient_of(v, &p)) {
        __m256i rows[4];
        one_coefficient_row_pairs(block, p, rows);
        if constexpr (kAdd) {
            // The 16-bit sums wrap, as the plain version's do.
            for (int k = 0; k < 4; ++k) rows[k] = _mm256_add_epi16(rows[k], pixel_row_pair(dst + 2 * k * stride, stride));
        }
        store_row_pairs(rows[0], rows[1], dst, stride);
        store_row_pairs(rows[2], rows[3], dst + 4 * stride, stride);
        return;
    }
    transform_loaded(block, v);
    if constexpr (kAdd) {
        add_rows_clamped(v, dst, stride);
    } else {
        store_rows_clamped(v, dst, stride);
    }
}

}  // namespace

void exact_idct_avx2(std::int16_t *block) {
    __m128i v[8];
    if (!load_rows_sparse(block, v)) transform_loaded(block, v);
    put_rows(v, block);
}

void transform_store_avx2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    transform_output<false>(block, dst, stride);
}

void transform_add_avx2(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    transform_output<true>(block, dst, stride);
}

}  // namespace deco
