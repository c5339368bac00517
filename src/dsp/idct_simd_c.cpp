// Portable versions of the fast transforms' arithmetic: the references the
// SIMD versions are tested against, and the code used where the processor
// lacks their instructions.
#include "dsp/idct_simd.h"
#include "dsp/idct_simd_tables.h"

namespace deco {
namespace {

// Values outside the 16-bit range stick at the nearer end, so 40000 becomes 32767 instead of
// wrapping to -25536.
std::int16_t saturate16(std::int32_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Each step clamps on its own, so the order of a chain can change its result: 30000 + 10000 -
// 10000 gives 22767, not 30000.
std::int16_t adds(std::int16_t a, std::int16_t b) { return saturate16(std::int32_t{a} + b); }
std::int16_t subs(std::int16_t a, std::int16_t b) { return saturate16(std::int32_t{a} - b); }
// High half of the signed 32-bit product, as the 16-bit multiply-high does.
std::int16_t mulhi(std::int16_t a, std::int16_t b) {
    // The shift rounds towards minus infinity: -1 times 13036 gives -1, not 0.
    return static_cast<std::int16_t>((std::int32_t{a} * b) >> 16);
}

// Products fit in 32 bits; their sums wrap as the 32-bit lanes do.
std::uint32_t product(std::int16_t w, std::int16_t x) {
    // The cast to unsigned comes after the signed multiply, because overflow in a signed sum would
    // be undefined while unsigned sums wrap.
    return static_cast<std::uint32_t>(std::int32_t{w} * x);
}

void row_pass(std::int16_t *row, int i) {
    // The row number selects both the weights and the bias, so rows are not interchangeable.
    const std::int16_t *w = kIdctRowW[kIdctRowGroup[i]];
    const std::int16_t w1 = w[0], w2 = w[1], w3 = w[2], w4 = w[3], w5 = w[4], w6 = w[5], w7 = w[6];
    const std::int16_t x0 = row[0], x1 = row[1], x2 = row[2], x3 = row[3];
    const std::int16_t x4 = row[4], x5 = row[5], x6 = row[6], x7 = row[7];
    const std::uint32_t bias = static_cast<std::uint32_t>(kIdctRowBias[i]);

    // The even inputs form a0..a3 and the odd ones b0..b3; outputs k and 7 - k are then the sum
    // and difference of one pair. The bias sits in the a terms alone and so reaches both. In row 0
    // with only x0 = 64, each output is (16384 * 64 + 65536) >> 11 = 544.
    const std::uint32_t a0 = product(w4, x0) + product(w2, x2) + product(w4, x4) + product(w6, x6) + bias;
    const std::uint32_t a1 = product(w4, x0) + product(w6, x2) - product(w4, x4) - product(w2, x6) + bias;
    const std::uint32_t a2 = product(w4, x0) - product(w6, x2) - product(w4, x4) + product(w2, x6) + bias;
    const std::uint32_t a3 = product(w4, x0) - product(w2, x2) + product(w4, x4) - product(w6, x6) + bias;
    const std::uint32_t b0 = product(w1, x1) + product(w3, x3) + product(w5, x5) + product(w7, x7);
    const std::uint32_t b1 = product(w3, x1) - product(w7, x3) - product(w1, x5) - product(w5, x7);
    const std::uint32_t b2 = product(w5, x1) - product(w1, x3) + product(w7, x5) + product(w3, x7);
    const std::uint32_t b3 = product(w7, x1) - product(w5, x3) + product(w3, x5) - product(w1, x7);

    const std::uint32_t sums[8] = {a0 + b0, a1 + b1, a2 + b2, a3 + b3, a3 - b3, a2 - b2, a1 - b1, a0 - b0};
    // The sum must be signed again before the shift to keep its sign. An all-zero row 1 still
    // yields 3597 >> 11 = 1, so skipping zero rows would change the input of the column pass.
    for (int k = 0; k < 8; ++k) row[k] = saturate16(static_cast<std::int32_t>(sums[k]) >> 11);
}

void column_pass(std::int16_t *column, bool x5BeforeX3) {
    std::int16_t x[8];
    // The column is copied first because the results overwrite it in place.
    for (int k = 0; k < 8; ++k) x[k] = column[8 * k];

    // The odd half works with tangents alone, since the row weights already hold the matching
    // cosine factors.
    const std::int16_t tp17 = adds(mulhi(x[7], kIdctT1), x[1]);
    const std::int16_t tm17 = subs(mulhi(x[1], kIdctT1), x[7]);
    // tan(3pi/16) is about 43790/65536, too large for a signed word, so the constant is lowered by
    // 65536 and the input added back. The order shows only when a step saturates: x5 = 30000 and
    // x3 = -30000 give -9955 with x5 first, but -2768 with x3 first.
    const std::int16_t tp35 = x5BeforeX3 ? adds(adds(mulhi(x[5], kIdctT3), x[5]), x[3])
                                         : adds(adds(mulhi(x[5], kIdctT3), x[3]), x[5]);
    const std::int16_t tm35 = subs(adds(mulhi(x[3], kIdctT3), x[3]), x[5]);

    const std::int16_t b0 = adds(tp17, tp35);
    const std::int16_t b3 = subs(tm17, tm35);
    const std::int16_t u = subs(tp17, tp35);
    const std::int16_t v = adds(tm17, tm35);
    // mulhi divides by 65536 but the cosine is in 1/32768 units, so m1 and m2 are half size and
    // are doubled below. A sum of 100 gives 35, then 70; the lost low bit is part of the result to
    // match.
    const std::int16_t m1 = mulhi(adds(u, v), kIdctC4);
    const std::int16_t m2 = mulhi(subs(u, v), kIdctC4);
    const std::int16_t b1 = adds(m1, m1);
    const std::int16_t b2 = adds(m2, m2);

    const std::int16_t tp26 = adds(mulhi(x[6], kIdctT2), x[2]);
    const std::int16_t tm26 = subs(mulhi(x[2], kIdctT2), x[6]);
    const std::int16_t tp04 = adds(x[0], x[4]);
    const std::int16_t tm04 = subs(x[0], x[4]);
    const std::int16_t a0 = adds(tp04, tp26);
    const std::int16_t a3 = subs(tp04, tp26);
    const std::int16_t a1 = adds(tm04, tm26);
    const std::int16_t a2 = subs(tm04, tm26);

    const std::int16_t out[8] = {adds(a0, b0), adds(a1, b1), adds(a2, b2), adds(a3, b3),
                                 subs(a3, b3), subs(a2, b2), subs(a1, b1), subs(a0, b0)};
    // No rounding term is needed here, as row 0's bias has already supplied it. After the clamped
    // sums the results lie in -512..511.
    for (int k = 0; k < 8; ++k) column[8 * k] = static_cast<std::int16_t>(out[k] >> 6);
}

// All rows must be done before the first column, because each column takes one value from every
// row.
void idct_portable(std::int16_t *block, bool x5BeforeX3) {
    for (int i = 0; i < 8; ++i) row_pass(block + 8 * i, i);
    for (int j = 0; j < 8; ++j) column_pass(block + j, x5BeforeX3);
}

}  // namespace

void idct_mmx_c(std::int16_t *block) { idct_portable(block, false); }

void idct_sse2_c(std::int16_t *block) { idct_portable(block, true); }

}  // namespace deco
