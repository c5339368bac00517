// The parts of the x86 versions of the exact transform that do not depend
// on the vector width: the line kernel's operations on 128-bit registers,
// loading with the shortcut for blocks of one coefficient, the transpose
// and the two passes within 128-bit lanes, and the clamped output of eight
// rows of 16-bit values. Internal linkage, so that each
// file keeps the copy built with its own instruction set.
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/exact_idct_lines.h"

namespace deco {

namespace {

// The operations of the transform's line kernel on 128-bit registers, and
// the 16-bit ones of the one-coefficient transform.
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

    static __m128i splat16(std::int16_t x) { return _mm_set1_epi16(x); }
    static __m128i add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static __m128i mulhi16(__m128i a, __m128i b) { return _mm_mulhi_epi16(a, b); }
    static __m128i mullo16(__m128i a, __m128i b) { return _mm_mullo_epi16(a, b); }
    template <int N>
    static __m128i srli16(__m128i a) { return _mm_srli_epi16(a, N); }
    template <int N>
    static __m128i slli16(__m128i a) { return _mm_slli_epi16(a, N); }
    template <int N>
    static __m128i srai16(__m128i a) { return _mm_srai_epi16(a, N); }
    static __m128i unpacklo16(__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }
    static __m128i unpackhi16(__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); }
    static __m128i unpacklo32(__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }
    static __m128i unpackhi32(__m128i a, __m128i b) { return _mm_unpackhi_epi32(a, b); }
    static __m128i unpacklo64(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }
    static __m128i unpackhi64(__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); }
    template <int Order>
    static __m128i shuffle32(__m128i a) { return _mm_shuffle_epi32(a, Order); }
};

// The transformed rows of a block whose one coefficient is `level` at
// raster index 8u + v (or that is all zero), from column = kIdctImpulse[u]
// and line = kIdctImpulse[v], for each 128-bit half of Ops' registers. The
// vertical pass leaves column v alone set, element i of it
// low16((kIdctImpulse[u][i] level + 1024) >> 11): 32 times the product's
// high half plus its low half's share, (low + 1024) >> 11, taken as
// ((low >> 1) + 512) >> 10 so that the sum stays in 16 bits. The
// horizontal pass gives row i the values (2^19 + kIdctImpulse[v][j] t_i) >>
// 20, which are (high half of the product + 8) >> 4, as the low half cannot
// carry into them. About a third of the full transform's instructions; in
// inter pictures at high quantisers most coded blocks have one coefficient.
// impulse_column gives t, impulse_row a row from t_i in every lane.
template <class Ops, class V = typename Ops::V>
inline V impulse_column(V column, V level) {
    const V high = Ops::mulhi16(column, level), low = Ops::mullo16(column, level);
    const V lowShare =
        Ops::template srli16<10>(Ops::add16(Ops::template srli16<1>(low), Ops::splat16(512)));
    return Ops::add16(Ops::template slli16<5>(high), lowShare);
}

// Row i of the result from t_i in every lane of ti.
template <class Ops, class V = typename Ops::V>
inline V impulse_row(V line, V ti) {
    return Ops::template srai16<4>(Ops::add16(Ops::mulhi16(line, ti), Ops::splat16(8)));
}

template <class Ops, class V = typename Ops::V>
inline void impulse_rows(V column, V line, V level, V v[8]) {
    const V t = impulse_column<Ops>(column, level);
    const V pairs[2] = {Ops::unpacklo16(t, t), Ops::unpackhi16(t, t)};
    for (int h = 0; h < 2; ++h) {
        v[4 * h] = impulse_row<Ops>(line, Ops::template shuffle32<0x00>(pairs[h]));
        v[4 * h + 1] = impulse_row<Ops>(line, Ops::template shuffle32<0x55>(pairs[h]));
        v[4 * h + 2] = impulse_row<Ops>(line, Ops::template shuffle32<0xAA>(pairs[h]));
        v[4 * h + 3] = impulse_row<Ops>(line, Ops::template shuffle32<0xFF>(pairs[h]));
    }
}

inline __m128i impulse_of(std::size_t index) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kIdctImpulse[index].data()));
}

// The coefficients of rows i and i + 1 that are zero, a bit each: a word's
// signed pack to a byte is zero only when the word is.
inline std::uint32_t zero_coefficients(__m128i row, __m128i next) {
    return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(row, next), _mm_setzero_si128())));
}

// Where a block's one coefficient is, from the mask of its set ones; false
// for more than one. An empty block has its "one" at 0.
inline bool one_coefficient(std::uint64_t set, std::size_t *index) {
    *index = set == 0 ? 0 : std::size_t(__builtin_ctzll(set));
    return (set & (set - 1)) == 0;
}

inline void load_rows(const std::int16_t *block, __m128i v[8]) {
    for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8 * i));
}

// Where the one coefficient of the block loaded in v is; false when it has
// more than one.
inline bool one_coefficient_of(const __m128i v[8], std::size_t *index) {
    std::uint64_t zeros = 0;
    for (int i = 0; i < 8; i += 2) zeros |= std::uint64_t(zero_coefficients(v[i], v[i + 1])) << (8 * i);
    return one_coefficient(~zeros, index);
}

// Loads the block's rows into v. True when at most one coefficient is set:
// v then already holds the transformed rows and the block is cleared.
inline bool load_rows_sparse(std::int16_t *block, __m128i v[8]) {
    load_rows(block, v);
    std::size_t p;
    if (!one_coefficient_of(v, &p)) return false;
    const std::int16_t level = block[p];
    block[p] = 0;
    if (p == 0) {
        for (int i = 0; i < 8; ++i) v[i] = _mm_set1_epi16(flat_value(level));
    } else {
        impulse_rows<Sse2Ops>(impulse_of(p >> 3), impulse_of(p & 7), _mm_set1_epi16(level), v);
    }
    return true;
}

// Eight rows of eight 16-bit values transposed within each 128-bit lane of
// Ops' registers: element j of v[i] becomes element i of v[j], block by
// block where a register holds one block in each lane.
template <class Ops, class V = typename Ops::V>
inline void transpose_lanes(V v[8]) {
    const V a0 = Ops::unpacklo16(v[0], v[1]), a1 = Ops::unpackhi16(v[0], v[1]);
    const V a2 = Ops::unpacklo16(v[2], v[3]), a3 = Ops::unpackhi16(v[2], v[3]);
    const V a4 = Ops::unpacklo16(v[4], v[5]), a5 = Ops::unpackhi16(v[4], v[5]);
    const V a6 = Ops::unpacklo16(v[6], v[7]), a7 = Ops::unpackhi16(v[6], v[7]);
    const V b0 = Ops::unpacklo32(a0, a2), b1 = Ops::unpackhi32(a0, a2);
    const V b2 = Ops::unpacklo32(a1, a3), b3 = Ops::unpackhi32(a1, a3);
    const V b4 = Ops::unpacklo32(a4, a6), b5 = Ops::unpackhi32(a4, a6);
    const V b6 = Ops::unpacklo32(a5, a7), b7 = Ops::unpackhi32(a5, a7);
    v[0] = Ops::unpacklo64(b0, b4);
    v[1] = Ops::unpackhi64(b0, b4);
    v[2] = Ops::unpacklo64(b1, b5);
    v[3] = Ops::unpackhi64(b1, b5);
    v[4] = Ops::unpacklo64(b2, b6);
    v[5] = Ops::unpackhi64(b2, b6);
    v[6] = Ops::unpacklo64(b3, b7);
    v[7] = Ops::unpackhi64(b3, b7);
}

inline void transpose(__m128i v[8]) { transpose_lanes<Sse2Ops>(v); }

// The two passes of the versions that hold one block in each 128-bit lane
// (two blocks with AVX2, four with AVX-512). Ops adds to the line kernel's
// operations 32-bit shifts, the 32-to-16-bit saturating pack and a blend
// that takes the odd 16-bit words from its second operand.
//
// Pass 1, vertical, on the rows v[i]: row i of the result holds columns 0,
// 4, 1, 5, 2, 6, 3, 7 in that order. Each 16-bit result is its 32-bit sum's
// bits 11..26 (the plain version keeps the low 16 bits of the sum shifted
// right by 11), so columns 0..3 take an arithmetic shift right and columns
// 4..7 a shift left by 5 into the upper halves of the 32-bit lanes, and
// one blend of the words joins them: no sign extension and no pack.
template <class Ops, class V = typename Ops::V>
inline void first_pass_lanes(V v[8]) {
    const auto lo = idct_line_sums<Ops, 0>(Ops::unpacklo16(v[0], v[4]), Ops::unpacklo16(v[2], v[6]),
                                           Ops::unpacklo16(v[1], v[3]), Ops::unpacklo16(v[5], v[7]));
    const auto hi = idct_line_sums<Ops, 0>(Ops::unpackhi16(v[0], v[4]), Ops::unpackhi16(v[2], v[6]),
                                           Ops::unpackhi16(v[1], v[3]), Ops::unpackhi16(v[5], v[7]));
    const V bias = Ops::splat(1024);
    for (int i = 0; i < 8; ++i) {
        v[i] = Ops::blend_odd16(Ops::template srai32<11>(Ops::add(lo.s[i], bias)),
                                Ops::template slli32<5>(Ops::add(hi.s[i], bias)));
    }
}

// Pass 2, horizontal, on the transposed result of pass 1, whose t[k] holds
// column 0, 4, 1, 5, 2, 6, 3, 7 for k = 0..7; v[i] is element i of every
// row, in row order. The results fit 16 bits (a 32-bit sum shifted right
// by 20), so the saturating pack keeps them.
template <class Ops, class V = typename Ops::V>
inline void second_pass_lanes(V t[8]) {
    const auto lo = idct_line_sums<Ops, 32>(Ops::unpacklo16(t[0], t[1]), Ops::unpacklo16(t[4], t[5]),
                                            Ops::unpacklo16(t[2], t[6]), Ops::unpacklo16(t[3], t[7]));
    const auto hi = idct_line_sums<Ops, 32>(Ops::unpackhi16(t[0], t[1]), Ops::unpackhi16(t[4], t[5]),
                                            Ops::unpackhi16(t[2], t[6]), Ops::unpackhi16(t[3], t[7]));
    for (int i = 0; i < 8; ++i) {
        t[i] = Ops::packs32(Ops::template srai32<20>(lo.s[i]), Ops::template srai32<20>(hi.s[i]));
    }
}

// The transform of the blocks held lane by lane in v.
template <class Ops, class V = typename Ops::V>
inline void transform_lanes(V v[8]) {
    first_pass_lanes<Ops>(v);
    transpose_lanes<Ops>(v);
    second_pass_lanes<Ops>(v);
    transpose_lanes<Ops>(v);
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
