// The accuracy test of IEEE Std 1180-1990 for the exported fast transforms:
// 10,000 blocks per input range from the standard's generator, through a
// double-precision forward transform, compared with a double-precision
// inverse transform. (The all-zero block is among the example blocks of
// idct_simd_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "deco/deco.h"
#include "dsp/export_idct.h"

namespace {

// Also the divisor in figures_of(), so measure() must add exactly this many blocks to each sum.
constexpr int kBlocks = 10000;

// The standard's generator: a 32-bit linear congruence, scaled to -low..high.
struct Ieee1180Random {
    std::uint32_t state = 1;
    // The mask keeps x below 1, so the cast gives 0 to low + high and the result stays within
    // -low..high. With low 256 and high 255, the first state is 1103527590, x is about 0.5139, x *
    // 512 is about 263.1, and the result is 263 - 256 = 7.
    int next(int low, int high) {
        state = state * 1103515245u + 12345u;
        const double x = static_cast<double>(state & 0x7ffffffeu) / static_cast<double>(0x7fffffff);
        return static_cast<int>(x * (low + high + 1)) - low;
    }
};

// cosines[u][x] = C(u)/2 * cos((2x + 1) u pi / 16)
struct CosineTable {
    double c[8][8];
};

// The scaling makes the transform orthonormal, so the same table serves both directions with its
// indices exchanged.
CosineTable make_cosines() {
    CosineTable t{};
    const double pi = std::acos(-1.0);
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            t.c[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) * 0.5 * std::cos((2 * x + 1) * u * pi / 16);
    return t;
}

// out[v][u] = sum over y, x of in[y][x] c[v][y] c[u][x]
void forward_dct(const CosineTable &t, const double *in, double *out) {
    // Transforms the rows into tmp first and then the columns, which takes 1024 products instead
    // of the 4096 of the direct double sum.
    double tmp[64] = {};
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x) tmp[8 * y + u] += in[8 * y + x] * t.c[u][x];
    // The loops below add to out, and measure() passes it uninitialized.
    for (int k = 0; k < 64; ++k) out[k] = 0;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            for (int y = 0; y < 8; ++y) out[8 * v + u] += tmp[8 * y + u] * t.c[v][y];
}

// out[y][x] = sum over v, u of in[v][u] c[v][y] c[u][x]
void inverse_dct(const CosineTable &t, const double *in, double *out) {
    // Here tmp[8 * v + x] holds coefficient row v already turned into pixel columns; the second
    // pass sums over v.
    double tmp[64] = {};
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) tmp[8 * v + x] += in[8 * v + u] * t.c[u][x];
    for (int k = 0; k < 64; ++k) out[k] = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int v = 0; v < 8; ++v) out[8 * y + x] += tmp[8 * v + x] * t.c[v][y];
}

// Halves round upwards: 2.5 gives 3 and -2.5 gives -2. A plain cast would truncate towards zero.
int round_clip(double v, int low, int high) {
    return std::clamp(static_cast<int>(std::floor(v + 0.5)), low, high);
}

void exported_mmx(std::int16_t *b) { idct_mmx(b); }
void exported_xmm(std::int16_t *b) { idct_xmm(b); }
void exported_sse2(std::int16_t *b) { idct_sse2(b); }

struct Named {
    const char *name;
    deco::IdctFn fn;
};

// Sizes the table and the sums of measure() and its caller. Raising it without adding a transform
// leaves an empty entry that would still be called.
constexpr int kTransformCount = 3;
const Named kTransforms[kTransformCount] = {
    {"idct_mmx", exported_mmx}, {"idct_xmm", exported_xmm}, {"idct_sse2", exported_sse2}};

// Signed errors show a bias and squares show the size: errors of +1 and -1 at one position add 0
// to error but 2 to square.
struct ErrorSums {
    long error[64] = {}, square[64] = {};
    int peak = 0;
};

struct Figures {
    int peak = 0;
    double worstPositionMse = 0, overallMse = 0, worstPositionMean = 0, overallMean = 0;
};

// The overall mean takes its absolute value only after summing, so opposite biases at different
// positions cancel there; the worst position mean still shows them.
Figures figures_of(const ErrorSums &e) {
    Figures f;
    f.peak = e.peak;
    for (int k = 0; k < 64; ++k) {
        f.worstPositionMse = std::max(f.worstPositionMse, static_cast<double>(e.square[k]) / kBlocks);
        f.worstPositionMean = std::max(f.worstPositionMean, std::fabs(static_cast<double>(e.error[k]) / kBlocks));
        f.overallMse += static_cast<double>(e.square[k]);
        f.overallMean += static_cast<double>(e.error[k]);
    }
    f.overallMse /= 64.0 * kBlocks;
    f.overallMean = std::fabs(f.overallMean / (64.0 * kBlocks));
    return f;
}

// Every transform on the same blocks, so the reference is computed once.
void measure(int low, int high, int sign, ErrorSums (&sums)[kTransformCount]) {
    static const CosineTable cosines = make_cosines();
    // Starts again from state 1 on each call, so the ranges with sign -1 use the same numbers as
    // their positive partners, negated.
    Ieee1180Random rng;
    for (int n = 0; n < kBlocks; ++n) {
        double pixels[64], exactCoefs[64], coefs[64], reference[64];
        std::int16_t block[64];
        for (double &p : pixels) p = sign * rng.next(low, high);
        forward_dct(cosines, pixels, exactCoefs);
        for (int k = 0; k < 64; ++k) {
            // Clipping matters: a block of 300s has a first coefficient of 8 * 300 = 2400, which
            // becomes 2047.
            block[k] = static_cast<std::int16_t>(round_clip(exactCoefs[k], -2048, 2047));
            // The reference starts from the rounded coefficients, so the rounding of the forward
            // transform does not count as an error of the inverse.
            coefs[k] = block[k];
        }
        inverse_dct(cosines, coefs, reference);
        int expected[64];
        for (int k = 0; k < 64; ++k) expected[k] = round_clip(reference[k], -256, 255);

        for (int t = 0; t < kTransformCount; ++t) {
            // The transforms work in place, so each gets its own copy of the block.
            alignas(16) std::int16_t out[64];
            std::copy(block, block + 64, out);
            kTransforms[t].fn(out);
            // MMX registers share the x87 register stack; left in use, they would spoil later x87
            // floating-point arithmetic.
            deco::empty_mmx_state();
            ErrorSums &e = sums[t];
            for (int k = 0; k < 64; ++k) {
                // Clipped like the reference, so overshoot beyond the pixel range is no error.
                const int error = std::clamp<int>(out[k], -256, 255) - expected[k];
                e.peak = std::max(e.peak, error < 0 ? -error : error);
                e.error[k] += error;
                e.square[k] += error * error;
            }
        }
    }
}

// low is the size of the negative end, so {256, 255} means -256..255, and sign -1 turns that into
// -255..256.
struct Range {
    int low, high, sign;
};

const Range kRanges[] = {{256, 255, 1}, {5, 5, 1}, {300, 300, 1}, {256, 255, -1}, {5, 5, -1}, {300, 300, -1}};

TEST(IdctIeee1180, AccuracyInAllSixRanges) {
    for (const Range &r : kRanges) {
        ErrorSums sums[kTransformCount];
        measure(r.low, r.high, r.sign, sums);
        for (int t = 0; t < kTransformCount; ++t) {
            const Figures f = figures_of(sums[t]);
            std::printf("%-9s L=%3d H=%3d sign=%+d: peak %d, position mse %.4f, mse %.5f, "
                        "position mean %.4f, mean %.5f\n",
                        kTransforms[t].name, r.low, r.high, r.sign, f.peak, f.worstPositionMse, f.overallMse,
                        f.worstPositionMean, f.overallMean);
            SCOPED_TRACE(std::string(kTransforms[t].name) + " L=" + std::to_string(r.low) +
                         " H=" + std::to_string(r.high) + " sign=" + std::to_string(r.sign));
            EXPECT_LE(f.peak, 1);
            // With errors of at most 1, this allows 600 wrong results in 10,000 blocks at one
            // position; the overall limit below allows 12,800 in 640,000.
            EXPECT_LE(f.worstPositionMse, 0.06);
            EXPECT_LE(f.overallMse, 0.02);
            EXPECT_LE(f.worstPositionMean, 0.015);
            EXPECT_LE(f.overallMean, 0.0015);
        }
    }
}

}  // namespace
