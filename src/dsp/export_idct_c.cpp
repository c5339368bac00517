// Portable versions of the fast transforms' arithmetic: the references the
// SIMD versions are tested against, and the code used where the processor
// lacks their instructions.
#include "dsp/export_idct.h"
#include "dsp/export_idct_tables.h"

namespace deco {
namespace {

// Transforms an 8x8 block in place: each row goes through 32-bit sums that wrap and is stored back
// clamped to 16 bits, then the columns are worked out from those rows in saturating 16-bit steps.
// The small helpers each act as one lane of a SIMD instruction, so the order in which they are
// applied is part of the result. Both public transforms share this path and differ by one flag,
// read in the column pass.
std::int16_t saturate16(std::int32_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

std::int16_t adds(std::int16_t a, std::int16_t b) { return saturate16(std::int32_t{a} + b); }
std::int16_t subs(std::int16_t a, std::int16_t b) { return saturate16(std::int32_t{a} - b); }
// High half of the signed 32-bit product, as the 16-bit multiply-high does.
std::int16_t mulhi(std::int16_t a, std::int16_t b) {
    // The shift rounds down, not towards zero: mulhi(-1, 1) is -1.
    return static_cast<std::int16_t>((std::int32_t{a} * b) >> 16);
}

// Products fit in 32 bits; their sums wrap as the 32-bit lanes do.
std::uint32_t product(std::int16_t w, std::int16_t x) {
    // The cast follows the signed multiply, so that later sums overflow as unsigned values, which
    // is defined.
    return static_cast<std::uint32_t>(std::int32_t{w} * x);
}

// Even inputs make a0..a3 and odd ones b0..b3. i must be the row's place in the block, as it picks
// both the weights and the bias.
void row_pass(std::int16_t *row, int i) {
    const std::int16_t *w = kIdctRowW[kIdctRowGroup[i]];
    const std::int16_t w1 = w[0], w2 = w[1], w3 = w[2], w4 = w[3], w5 = w[4], w6 = w[5], w7 = w[6];
    const std::int16_t x0 = row[0], x1 = row[1], x2 = row[2], x3 = row[3];
    const std::int16_t x4 = row[4], x5 = row[5], x6 = row[6], x7 = row[7];
    const std::uint32_t bias = static_cast<std::uint32_t>(kIdctRowBias[i]);

    const std::uint32_t a0 = product(w4, x0) + product(w2, x2) + product(w4, x4) + product(w6, x6) + bias;
    const std::uint32_t a1 = product(w4, x0) + product(w6, x2) - product(w4, x4) - product(w2, x6) + bias;
    const std::uint32_t a2 = product(w4, x0) - product(w6, x2) - product(w4, x4) + product(w2, x6) + bias;
    const std::uint32_t a3 = product(w4, x0) - product(w2, x2) + product(w4, x4) - product(w6, x6) + bias;
    const std::uint32_t b0 = product(w1, x1) + product(w3, x3) + product(w5, x5) + product(w7, x7);
    const std::uint32_t b1 = product(w3, x1) - product(w7, x3) - product(w1, x5) - product(w5, x7);
    const std::uint32_t b2 = product(w5, x1) - product(w1, x3) + product(w7, x5) + product(w3, x7);
    const std::uint32_t b3 = product(w7, x1) - product(w5, x3) + product(w3, x5) - product(w1, x7);

    // Outputs k and 7 - k share one a and one b, so the bias inside a reaches both.
    const std::uint32_t sums[8] = {a0 + b0, a1 + b1, a2 + b2, a3 + b3, a3 - b3, a2 - b2, a1 - b1, a0 - b0};
    // Signed again so that the shift keeps the sign: a sum of -2048 gives -1. The shifted value
    // can still be near 2^20 in size, hence the clamp.
    for (int k = 0; k < 8; ++k) row[k] = saturate16(static_cast<std::int32_t>(sums[k]) >> 11);
}

// All eight columns step by step, each step a loop over the columns, which
// compilers turn into vector code where they can.
void column_pass(std::int16_t *block, bool x5BeforeX3) {
    const std::int16_t *x0 = block, *x1 = block + 8, *x2 = block + 16, *x3 = block + 24;
    const std::int16_t *x4 = block + 32, *x5 = block + 40, *x6 = block + 48, *x7 = block + 56;
    std::int16_t a0[8], a1[8], a2[8], a3[8], b0[8], b1[8], b2[8], b3[8];
    for (int j = 0; j < 8; ++j) {
        const std::int16_t tp17 = adds(mulhi(x7[j], kIdctT1), x1[j]);
        const std::int16_t tm17 = subs(mulhi(x1[j], kIdctT1), x7[j]);
        // The order shows only on saturation: adds(adds(-9000, -30000), 25000) is -7768, but
        // adds(adds(-9000, 25000), -30000) is -14000.
        const std::int16_t tp35 = x5BeforeX3 ? adds(adds(mulhi(x5[j], kIdctT3), x5[j]), x3[j])
                                             : adds(adds(mulhi(x5[j], kIdctT3), x3[j]), x5[j]);
        // Adding x3 to its own product makes the factor 1 + kIdctT3 / 65536; multiply-high alone
        // cannot exceed a half.
        const std::int16_t tm35 = subs(adds(mulhi(x3[j], kIdctT3), x3[j]), x5[j]);
        b0[j] = adds(tp17, tp35);
        b3[j] = subs(tm17, tm35);
        const std::int16_t u = subs(tp17, tp35);
        const std::int16_t v = adds(tm17, tm35);
        const std::int16_t m1 = mulhi(adds(u, v), kIdctC4);
        const std::int16_t m2 = mulhi(subs(u, v), kIdctC4);
        // Doubling brings the scale to kIdctC4 / 32768. The bit lost in the high half stays lost:
        // 3.5 becomes 3, then 6.
        b1[j] = adds(m1, m1);
        b2[j] = adds(m2, m2);
    }
    for (int j = 0; j < 8; ++j) {
        const std::int16_t tp26 = adds(mulhi(x6[j], kIdctT2), x2[j]);
        const std::int16_t tm26 = subs(mulhi(x2[j], kIdctT2), x6[j]);
        const std::int16_t tp04 = adds(x0[j], x4[j]);
        const std::int16_t tm04 = subs(x0[j], x4[j]);
        a0[j] = adds(tp04, tp26);
        a3[j] = subs(tp04, tp26);
        a1[j] = adds(tm04, tm26);
        a2[j] = subs(tm04, tm26);
    }
    // Nothing is written to the block before this loop, since x0..x7 point into it. Sums clamp
    // before the shift, so results lie in -512..511: 30000 + 10000 gives 32767, then 511.
    for (int j = 0; j < 8; ++j) {
        block[j] = static_cast<std::int16_t>(adds(a0[j], b0[j]) >> 6);
        block[8 + j] = static_cast<std::int16_t>(adds(a1[j], b1[j]) >> 6);
        block[16 + j] = static_cast<std::int16_t>(adds(a2[j], b2[j]) >> 6);
        block[24 + j] = static_cast<std::int16_t>(adds(a3[j], b3[j]) >> 6);
        block[32 + j] = static_cast<std::int16_t>(subs(a3[j], b3[j]) >> 6);
        block[40 + j] = static_cast<std::int16_t>(subs(a2[j], b2[j]) >> 6);
        block[48 + j] = static_cast<std::int16_t>(subs(a1[j], b1[j]) >> 6);
        block[56 + j] = static_cast<std::int16_t>(subs(a0[j], b0[j]) >> 6);
    }
}

void idct_portable(std::int16_t *block, bool x5BeforeX3) {
    for (int i = 0; i < 8; ++i) row_pass(block + 8 * i, i);
    column_pass(block, x5BeforeX3);
}

}  // namespace

void idct_mmx_c(std::int16_t *block) { idct_portable(block, false); }

void idct_sse2_c(std::int16_t *block) { idct_portable(block, true); }

#if !DECO_HAVE_MMX_INTRINSICS
// Stands in for the _mm_empty version, which is built under the opposite condition, so the two
// never clash.
void empty_mmx_state() {}
#endif

}  // namespace deco
