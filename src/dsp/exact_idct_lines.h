// The one-dimensional kernel of the exact transform, written once for the
// plain version's constants and for every x86 vector width: the sums of
// output elements 0..7 before the final rounding. The SIMD versions take
// the input elements interleaved as 16-bit pairs (0, 4), (2, 6), (1, 3) and
// (5, 7), whose 16x16-bit products and 32-bit sums wrap as the plain
// version's do; Ops names the vector type and its five operations.
#pragma once
#include <array>
#include <cstdint>

namespace deco {

// round(2^14 x sqrt(2) x cos(k pi / 16)); C4 is 2^14, a shift in the plain
// version and a product in the SIMD versions.
inline constexpr std::int32_t kIdctC1 = 22725, kIdctC2 = 21407, kIdctC3 = 19266, kIdctC4 = 16384,
                              kIdctC5 = 12873, kIdctC6 = 8867, kIdctC7 = 4520;

// Ops::V is the register, Ops::Sums eight of them; Ops::pair(a, b) sets
// every 32-bit lane to the 16-bit pair (a, b), Ops::splat(x) to x; add, sub
// and madd are the 32-bit sum and difference and the sum of the two 16-bit
// products of each lane.
template <class Ops, int Rounding, class V = typename Ops::V>
constexpr typename Ops::Sums idct_line_sums(V x04, V x26, V x13, V x57) {
    const V r = Ops::splat(Rounding << 14);
    const V e0 = Ops::add(Ops::madd(x04, Ops::pair(kIdctC4, kIdctC4)), r);
    const V e1 = Ops::add(Ops::madd(x04, Ops::pair(kIdctC4, -kIdctC4)), r);
    const V f0 = Ops::madd(x26, Ops::pair(kIdctC2, kIdctC6));
    const V f1 = Ops::madd(x26, Ops::pair(kIdctC6, -kIdctC2));
    const V a0 = Ops::add(e0, f0), a3 = Ops::sub(e0, f0);
    const V a1 = Ops::add(e1, f1), a2 = Ops::sub(e1, f1);
    const V b0 = Ops::add(Ops::madd(x13, Ops::pair(kIdctC1, kIdctC3)), Ops::madd(x57, Ops::pair(kIdctC5, kIdctC7)));
    const V b1 = Ops::add(Ops::madd(x13, Ops::pair(kIdctC3, -kIdctC7)), Ops::madd(x57, Ops::pair(-kIdctC1, -kIdctC5)));
    const V b2 = Ops::add(Ops::madd(x13, Ops::pair(kIdctC5, -kIdctC1)), Ops::madd(x57, Ops::pair(kIdctC7, kIdctC3)));
    const V b3 = Ops::add(Ops::madd(x13, Ops::pair(kIdctC7, -kIdctC5)), Ops::madd(x57, Ops::pair(kIdctC3, -kIdctC1)));
    return {{Ops::add(a0, b0), Ops::add(a1, b1), Ops::add(a2, b2), Ops::add(a3, b3), Ops::sub(a3, b3),
             Ops::sub(a2, b2), Ops::sub(a1, b1), Ops::sub(a0, b0)}};
}

// The line kernel on plain numbers, so that tables can be derived from it
// at compile time: V holds a 16-bit pair's two elements, or a sum in `first`.
struct PlainLineOps {
    struct V {
        std::int64_t first, second;
    };
    struct Sums {
        V s[8];
    };
    static constexpr V pair(int a, int b) { return {a, b}; }
    static constexpr V splat(std::int32_t x) { return {x, 0}; }
    static constexpr V add(V a, V b) { return {a.first + b.first, 0}; }
    static constexpr V sub(V a, V b) { return {a.first - b.first, 0}; }
    static constexpr V madd(V a, V b) { return {a.first * b.first + a.second * b.second, 0}; }
};

// kIdctImpulse[u][i]: sum i of a line whose element u is 1 and the others
// 0, without rounding. The sums are linear in the elements, so a line
// whose one nonzero element is x at u has the sums kIdctImpulse[u][i] x
// (plus the rounding), and every one of them fits 16 bits.
inline constexpr std::array<std::array<std::int16_t, 8>, 8> kIdctImpulse = [] {
    std::array<std::array<std::int16_t, 8>, 8> table{};
    for (int u = 0; u < 8; ++u) {
        std::int64_t x[8] = {};
        x[u] = 1;
        const PlainLineOps::Sums sums = idct_line_sums<PlainLineOps, 0>({x[0], x[4]}, {x[2], x[6]}, {x[1], x[3]},
                                                                        {x[5], x[7]});
        for (int i = 0; i < 8; ++i) table[u][i] = std::int16_t(sums.s[i].first);
    }
    return table;
}();

static_assert(kIdctImpulse[0][5] == kIdctC4 && kIdctImpulse[4][1] == -kIdctC4 && kIdctImpulse[1][0] == kIdctC1 &&
              kIdctImpulse[3][1] == -kIdctC7 && kIdctImpulse[6][1] == -kIdctC2 && kIdctImpulse[7][7] == -kIdctC7);

// Every value of the transform of a block whose only coefficient is the
// first (the plain version's two passes on a flat line, in closed form).
constexpr std::int16_t flat_value(std::int16_t level) {
    return std::int16_t((std::int16_t(level * 8) + 32) >> 6);
}

}  // namespace deco
