// The one-dimensional kernel of the exact transform, written once for the
// plain version's constants and for every x86 vector width: the sums of
// output elements 0..7 before the final rounding. The SIMD versions take
// the input elements interleaved as 16-bit pairs (0, 4), (2, 6), (1, 3) and
// (5, 7), whose 16x16-bit products and 32-bit sums wrap as the plain
// version's do; Ops names the vector type and its five operations.
#pragma once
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
inline typename Ops::Sums idct_line_sums(V x04, V x26, V x13, V x57) {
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

}  // namespace deco
