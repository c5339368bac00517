// The exact transform of two blocks at once with AVX2, fused with their
// store or add: the SSE2 version's arithmetic with block A in the low 128
// bits of every register and block B in the high 128 bits. Every step of
// that arithmetic works within 128-bit halves, so the two blocks cost
// about as much as one.
#include <immintrin.h>

#include "dsp/exact_idct.h"
#include "dsp/exact_idct_avx2_parts.h"
#include "dsp/exact_idct_x86_parts.h"

namespace deco {

namespace {

inline __m128i row_of(const std::int16_t *block, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * i));
}

// The transformed rows of both blocks in v, and both blocks cleared. When
// each has at most one coefficient, both take the one-coefficient
// transform at once, one in each half.
inline void transform_pair(std::int16_t *a, std::int16_t *b, __m256i v[8]) {
    for (int i = 0; i < 8; ++i) v[i] = halves(row_of(a, i), row_of(b, i));
    std::uint64_t zerosA = 0, zerosB = 0;
    for (int i = 0; i < 8; i += 2) {
        const auto zeros = std::uint32_t(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_packs_epi16(v[i], v[i + 1]), _mm256_setzero_si256())));
        zerosA |= std::uint64_t(zeros & 0xFFFF) << (8 * i);
        zerosB |= std::uint64_t(zeros >> 16) << (8 * i);
    }
    std::size_t pA, pB;
    const bool oneA = one_coefficient(~zerosA, &pA);
    if (one_coefficient(~zerosB, &pB) && oneA) {
        const __m256i level = halves(_mm_set1_epi16(a[pA]), _mm_set1_epi16(b[pB]));
        a[pA] = 0;
        b[pB] = 0;
        impulse_rows<Avx2Ops>(halves(impulse_of(pA >> 3), impulse_of(pB >> 3)),
                              halves(impulse_of(pA & 7), impulse_of(pB & 7)), level, v);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(a + 8 * i), _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i *>(b + 8 * i), _mm_setzero_si128());
    }
    transform_lanes<Avx2Ops>(v);
}

// Row r of A's pixels in the low half, of B's in the high half, as 16-bit values.
inline __m256i pixels_of(const std::uint8_t *a, const std::uint8_t *b) {
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b)));
    return _mm256_cvtepu8_epi16(both);
}

// Rows r and r + 1 of both blocks, 16-bit, clamped to 0..253 and stored:
// the pack takes them to 0..255, the minimum to 253.
inline void store_two_rows(__m256i upper, __m256i lower, std::uint8_t *a, std::uint8_t *b, std::int32_t stride) {
    const __m256i bytes = _mm256_min_epu8(_mm256_packus_epi16(upper, lower), _mm256_set1_epi8(char(253)));
    const __m128i rowsA = _mm256_castsi256_si128(bytes), rowsB = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(a), rowsA);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(a + stride), _mm_unpackhi_epi64(rowsA, rowsA));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(b), rowsB);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(b + stride), _mm_unpackhi_epi64(rowsB, rowsB));
}

}  // namespace

void transform_store_pair_avx2(std::int16_t *blockA, std::int16_t *blockB, std::uint8_t *dstA, std::uint8_t *dstB,
                               std::int32_t stride) {
    __m256i v[8];
    transform_pair(blockA, blockB, v);
    for (int i = 0; i < 8; i += 2, dstA += 2 * stride, dstB += 2 * stride) store_two_rows(v[i], v[i + 1], dstA, dstB, stride);
}

void transform_add_pair_avx2(std::int16_t *blockA, std::int16_t *blockB, std::uint8_t *dstA, std::uint8_t *dstB,
                             std::int32_t stride) {
    __m256i v[8];
    transform_pair(blockA, blockB, v);
    for (int i = 0; i < 8; i += 2, dstA += 2 * stride, dstB += 2 * stride) {
        // The 16-bit sums wrap, as the plain version's do.
        const __m256i upper = _mm256_add_epi16(v[i], pixels_of(dstA, dstB));
        const __m256i lower = _mm256_add_epi16(v[i + 1], pixels_of(dstA + stride, dstB + stride));
        store_two_rows(upper, lower, dstA, dstB, stride);
    }
}

}  // namespace deco
