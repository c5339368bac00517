// The parts of the x86 versions of the exact transform that do not depend
// on the vector width: the line kernel's operations on 128-bit registers,
// loading with the flat-block shortcut, the transpose and the clamped
// output of eight rows of 16-bit values. Internal linkage, so that each
// file keeps the copy built with its own instruction set.
#pragma once
#include <emmintrin.h>

#include <cstdint>

namespace deco {

namespace {

// The operations of the transform's line kernel on 128-bit registers.
struct Sse2Ops {
    using V = __m128i;
    struct Sums {
        __m128i s[8];
    };
    static __m128i pair(int a, int b) {
        return _mm_set1_epi32(std::int32_t(std::uint32_t(std::uint16_t(a)) | std::uint32_t(std::uint16_t(b)) << 16));
    }
    static __m128i splat(std::int32_t x) { return _mm_set1_epi32(x); }
    static __m128i add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
    static __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
    static __m128i madd(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }
};

// Loads the block's rows into v; true when only its first coefficient is
// set, and v then already holds the flat result.
inline bool load_rows(const std::int16_t *block, __m128i v[8]) {
    for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * i));
    const __m128i ac = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_slli_si128(_mm_srli_si128(v[0], 2), 2), v[1]),
                                                 _mm_or_si128(v[2], v[3])),
                                    _mm_or_si128(_mm_or_si128(v[4], v[5]), _mm_or_si128(v[6], v[7])));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) != 0xFFFF) return false;
    const std::int16_t flat = std::int16_t((std::int16_t(block[0] * 8) + 32) >> 6);
    for (int i = 0; i < 8; ++i) v[i] = _mm_set1_epi16(flat);
    return true;
}

inline void transpose(__m128i v[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    const __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

inline void clear_rows(std::int16_t *block) {
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i *>(block + 8 * i), _mm_setzero_si128());
}

inline void put_rows(const __m128i v[8], std::int16_t *block) {
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i *>(block + 8 * i), v[i]);
}

// Two rows of 16-bit values as bytes clamped to 0..253: the pack takes them
// to 0..255, the minimum to 253.
inline __m128i clamp_253(__m128i upper, __m128i lower) {
    return _mm_min_epu8(_mm_packus_epi16(upper, lower), _mm_set1_epi8(char(253)));
}

inline void store_two_rows(__m128i pixels, std::uint8_t *dst, std::int32_t stride) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), pixels);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + stride), _mm_unpackhi_epi64(pixels, pixels));
}

inline void store_rows_clamped(const __m128i v[8], std::uint8_t *dst, std::int32_t stride) {
    for (int i = 0; i < 8; i += 2, dst += 2 * stride) store_two_rows(clamp_253(v[i], v[i + 1]), dst, stride);
}

inline __m128i row_pixels(const std::uint8_t *row) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row)), _mm_setzero_si128());
}

inline void add_rows_clamped(const __m128i v[8], std::uint8_t *dst, std::int32_t stride) {
    for (int i = 0; i < 8; i += 2, dst += 2 * stride) {
        // The 16-bit sums wrap, as the plain version's do.
        const __m128i upper = _mm_add_epi16(v[i], row_pixels(dst));
        const __m128i lower = _mm_add_epi16(v[i + 1], row_pixels(dst + stride));
        store_two_rows(clamp_253(upper, lower), dst, stride);
    }
}

}  // namespace

}  // namespace deco
