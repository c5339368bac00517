// The motion-compensation kernels: SIMD versions against the C references on
// random blocks, the exported names, and the averages worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "support/cpu_mask.h"
#include "core/library.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "dsp/mc_kernels.h"

namespace {

using deco::McKernelFn;

struct KernelShape {
    int width;
    bool horizontal;  // reads one more column
    bool vertical;    // reads one more row
    McKernelFn exported;
};

// Table order of the library.
const KernelShape kShapes[deco::kMcKernelCount] = {
    {16, false, false, rec_asm},  {8, false, false, recc_asm}, {16, true, false, rech_asm},
    {8, true, false, rechc_asm},  {16, false, true, recv_asm}, {8, false, true, recvc_asm},
    {16, true, true, rec4_asm},   {8, true, true, rec4c_asm}};

// The output pixel by the definition of the kernel, computed here on its own.
std::uint8_t expected_pixel(const KernelShape &shape, const std::uint8_t *a, std::ptrdiff_t srcStride) {
    if (shape.horizontal && shape.vertical) return (a[0] + a[1] + a[srcStride] + a[srcStride + 1] + 2) >> 2;
    if (shape.horizontal) return (a[0] + a[1] + 1) >> 1;
    if (shape.vertical) return (a[0] + a[srcStride] + 1) >> 1;
    return a[0];
}

// A kernel call in two buffers: n rows with the given strides, the source
// and destination starting at any alignment, rows going up for a negative
// stride. Everything around the areas is filled with random bytes.
struct Call {
    int kernel, n;
    std::int32_t srcStride, dstStride;
    std::size_t srcStart, dstStart;
    std::vector<std::uint8_t> src, dst;
};

constexpr std::size_t kMargin = 48;

std::size_t start_for(std::int32_t stride, int rows, std::size_t misalign) {
    return kMargin + misalign + (stride < 0 ? std::size_t(-stride) * std::size_t(rows - 1) : 0);
}

std::size_t span_for(std::int32_t stride, int rows, int width) {
    return 2 * kMargin + 16 + std::size_t(stride < 0 ? -stride : stride) * std::size_t(rows - 1) + width + 1;
}

Call make_call(std::mt19937 &rng, int kernel, int n, std::int32_t srcStride, std::int32_t dstStride) {
    const KernelShape &shape = kShapes[kernel];
    Call call{kernel, n, srcStride, dstStride, 0, 0, {}, {}};
    call.srcStart = start_for(srcStride, n + 1, rng() % 16);
    call.dstStart = start_for(dstStride, n, rng() % 16);
    call.src.resize(span_for(srcStride, n + 1, shape.width));
    call.dst.resize(span_for(dstStride, n, shape.width));
    for (auto &b : call.src) b = std::uint8_t(rng());
    for (auto &b : call.dst) b = std::uint8_t(rng());
    return call;
}

// Runs fn on a copy of the call's buffers and returns the destination buffer.
std::vector<std::uint8_t> run(const Call &call, McKernelFn fn, const std::vector<std::uint8_t> &src) {
    std::vector<std::uint8_t> dst = call.dst;
    fn(src.data() + call.srcStart, dst.data() + call.dstStart, call.dstStride, call.srcStride, call.n);
    return dst;
}

// Is byte i of the source buffer part of the area the kernel may read?
bool in_source_area(const Call &call, std::size_t i) {
    const KernelShape &shape = kShapes[call.kernel];
    const int rows = call.n + (shape.vertical ? 1 : 0);
    const int cols = shape.width + (shape.horizontal ? 1 : 0);
    for (int r = 0; r < rows; ++r) {
        const std::ptrdiff_t rowStart = std::ptrdiff_t(call.srcStart) + std::ptrdiff_t(r) * call.srcStride;
        const std::ptrdiff_t at = std::ptrdiff_t(i) - rowStart;
        if (at >= 0 && at < cols) return true;
    }
    return false;
}

// The destination the kernel must leave: the buffer unchanged except for the
// width x n pixels, each the formula's value.
std::vector<std::uint8_t> expected_destination(const Call &call) {
    const KernelShape &shape = kShapes[call.kernel];
    std::vector<std::uint8_t> dst = call.dst;
    for (int r = 0; r < call.n; ++r)
        for (int c = 0; c < shape.width; ++c)
            dst[call.dstStart + std::ptrdiff_t(r) * call.dstStride + c] = expected_pixel(
                shape, call.src.data() + call.srcStart + std::ptrdiff_t(r) * call.srcStride + c, call.srcStride);
    return dst;
}

// Checks fn on one call: formula values in the area, guard bytes untouched,
// and an output that does not depend on source bytes outside the area.
void check_call(const Call &call, McKernelFn fn, std::mt19937 &rng, const char *path) {
    SCOPED_TRACE(testing::Message() << path << " " << deco::kMcKernelNames[call.kernel] << " n=" << call.n
                                    << " srcStride=" << call.srcStride << " dstStride=" << call.dstStride);
    ASSERT_EQ(run(call, fn, call.src), expected_destination(call));
    std::vector<std::uint8_t> otherSrc = call.src;
    for (std::size_t i = 0; i < otherSrc.size(); ++i)
        if (!in_source_area(call, i)) otherSrc[i] = std::uint8_t(rng());
    ASSERT_EQ(run(call, fn, otherSrc), run(call, fn, call.src)) << "read outside the source area";
}

std::int32_t random_stride(std::mt19937 &rng, int width) {
    const std::int32_t magnitude = width + std::int32_t(rng() % 50);
    return (rng() & 1) ? -magnitude : magnitude;
}

class KernelPaths : public testing::Test {
protected:
    void TearDown() override { deco::set_cpu_mask(deco_test::cpu_mask()); }
};

TEST_F(KernelPaths, SimdMatchesReferenceOnRandomBlocks) {
    std::mt19937 rng(1234);
    int checked = 0;
    for (int k = 0; k < deco::kMcKernelCount; ++k) {
        const McKernelFn simd = deco::mc_kernel_simd(k, deco_test::simd_flags());
        if (!simd) continue;
        ++checked;
        const int width = kShapes[k].width;
        for (int n = 1; n <= 17; ++n)
            for (int trial = 0; trial < 12; ++trial) {
                const Call call = make_call(rng, k, n, random_stride(rng, width), random_stride(rng, width));
                const std::vector<std::uint8_t> reference = run(call, deco::mc_kernel_c(k), call.src);
                ASSERT_EQ(run(call, simd, call.src), reference)
                    << deco::kMcKernelNames[k] << " n=" << n << " srcStride=" << call.srcStride
                    << " dstStride=" << call.dstStride;
                if (trial < 2) check_call(call, simd, rng, "simd");
            }
    }
    if (!checked) GTEST_SKIP() << "no SIMD kernels on this processor";
}

// The chroma pairs, C, SIMD and the table's choice, against the narrow C
// kernel on each plane: random planes at any alignment, rows going down or
// up, and nothing written outside the two areas.
TEST_F(KernelPaths, ChromaPairIsTheNarrowKernelOnEachPlane) {
    std::mt19937 rng(2024);
    deco::set_cpu_mask(deco_test::cpu_mask());
    for (int f = 0; f < 4; ++f) {
        const int k = 2 * f + 1;
        std::vector<std::pair<const char *, deco::McChromaFn>> paths = {
            {"reference", deco::mc_chroma_c(f)}, {"table", deco::g_library.kernels.mcChroma[f]}};
        if (const deco::McChromaFn simd = deco::mc_chroma_simd(f, deco_test::simd_flags())) paths.push_back({"simd", simd});
        for (int trial = 0; trial < 200; ++trial) {
            const std::int32_t stride = random_stride(rng, 8);
            const Call u = make_call(rng, k, 8, stride, stride), v = make_call(rng, k, 8, stride, stride);
            const std::vector<std::uint8_t> expectedU = run(u, deco::mc_kernel_c(k), u.src);
            const std::vector<std::uint8_t> expectedV = run(v, deco::mc_kernel_c(k), v.src);
            for (const auto &[name, fn] : paths) {
                std::vector<std::uint8_t> dstU = u.dst, dstV = v.dst;
                fn(u.src.data() + u.srcStart, v.src.data() + v.srcStart, dstU.data() + u.dstStart,
                   dstV.data() + v.dstStart, stride);
                ASSERT_EQ(dstU, expectedU) << name << " " << deco::kMcKernelNames[k] << " stride=" << stride;
                ASSERT_EQ(dstV, expectedV) << name << " " << deco::kMcKernelNames[k] << " stride=" << stride;
            }
        }
    }
}

TEST_F(KernelPaths, ReferenceAndExportedFollowTheFormula) {
    std::mt19937 rng(99);
    for (bool forced : {true, false}) {
        deco::set_cpu_mask(forced ? 0 : deco_test::cpu_mask());
        for (int k = 0; k < deco::kMcKernelCount; ++k)
            for (int n = 1; n <= 17; n += 4) {
                const int width = kShapes[k].width;
                const Call call = make_call(rng, k, n, random_stride(rng, width), random_stride(rng, width));
                check_call(call, deco::mc_kernel_c(k), rng, "reference");
                check_call(call, kShapes[k].exported, rng, forced ? "exported, forced" : "exported");
            }
    }
}

// Source stride 32, destination stride 24, two rows: the second output row
// lands at destination + 24 from source rows at + 32 (and + 64). With a
// 16-wide horizontal kernel on one row, 17 bytes are read and 16 written.
TEST_F(KernelPaths, StridesAreKeptApart) {
    std::mt19937 rng(7);
    for (int k = 0; k < deco::kMcKernelCount; ++k) {
        check_call(make_call(rng, k, 2, 32, 24), kShapes[k].exported, rng, "exported");
        check_call(make_call(rng, k, 1, 17, 16), kShapes[k].exported, rng, "exported");
    }
}

TEST_F(KernelPaths, TableFollowsTheReferenceSwitch) {
    deco::set_cpu_mask(0);
    McKernelFn forced[deco::kMcKernelCount], fastest[deco::kMcKernelCount];
    std::copy_n(deco::g_library.kernels.mc, deco::kMcKernelCount, forced);
    deco::set_cpu_mask(-1);
    std::copy_n(deco::g_library.kernels.mc, deco::kMcKernelCount, fastest);
    for (int k = 0; k < deco::kMcKernelCount; ++k) {
        EXPECT_EQ(forced[k], deco::mc_kernel_c(k)) << deco::kMcKernelNames[k];
        const McKernelFn simd = deco::mc_kernel_simd(k, deco_test::simd_flags());
        EXPECT_EQ(fastest[k], simd ? simd : deco::mc_kernel_c(k)) << deco::kMcKernelNames[k];
    }
    deco::set_cpu_mask(deco_test::cpu_mask());
}

TEST_F(KernelPaths, NoRowsTouchNothing) {
    // Null pointers: any read or write would fault.
    for (std::int32_t n : {0, -1, -16, INT_MIN})
        for (int k = 0; k < deco::kMcKernelCount; ++k) {
            kShapes[k].exported(nullptr, nullptr, 16, 16, n);
            deco::mc_kernel_c(k)(nullptr, nullptr, 16, 16, n);
            if (const McKernelFn simd = deco::mc_kernel_simd(k, deco_test::simd_flags())) simd(nullptr, nullptr, 16, 16, n);
        }
}

// Averages worked out by hand. Source rows repeat the neighbourhood so that
// every output pixel of every row and lane has the same expected value.
struct AverageCase {
    bool horizontal, vertical;
    std::uint8_t a, b, c, d;  // A, B (right of A), C (below A), D (below B)
    std::uint8_t expected;
};

const AverageCase kAverages[] = {
    {true, false, 1, 2, 0, 0, 2},     {true, false, 254, 255, 0, 0, 255}, {true, false, 255, 0, 0, 0, 128},
    {true, false, 0, 1, 0, 0, 1},     {true, false, 255, 10, 0, 0, 133},  {false, true, 10, 0, 13, 0, 12},
    {false, true, 0, 0, 1, 0, 1},     {true, true, 1, 0, 0, 0, 0},        {true, true, 1, 1, 0, 0, 1},
    {true, true, 2, 1, 0, 0, 1},      {true, true, 3, 3, 3, 2, 3},        {true, true, 1, 2, 3, 4, 3},
    {true, true, 255, 255, 255, 255, 255}};

TEST_F(KernelPaths, HandWorkedAverages) {
    constexpr int kStride = 24, kRows = 4;
    for (const AverageCase &ac : kAverages) {
        // Row pairs (A B A B ..., C D C D ...); for a vertical average B = A and D = C.
        std::uint8_t src[(kRows + 1) * kStride];
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c < kStride; ++c) {
                const bool lower = ac.vertical && (r & 1), right = c & 1;
                const std::uint8_t first = lower ? ac.c : ac.a, second = lower ? ac.d : ac.b;
                src[r * kStride + c] = (ac.horizontal && right) ? second : first;
            }
        for (int k = 0; k < deco::kMcKernelCount; ++k) {
            if (kShapes[k].horizontal != ac.horizontal || kShapes[k].vertical != ac.vertical) continue;
            std::vector<McKernelFn> paths = {deco::mc_kernel_c(k), kShapes[k].exported};
            if (const McKernelFn simd = deco::mc_kernel_simd(k, deco_test::simd_flags())) paths.push_back(simd);
            for (McKernelFn fn : paths) {
                std::uint8_t dst[kRows * kStride] = {};
                fn(src, dst, kStride, kStride, kRows);
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kStride; ++c)
                        ASSERT_EQ(dst[r * kStride + c], c < kShapes[k].width ? ac.expected : 0)
                            << deco::kMcKernelNames[k] << " (" << int(ac.a) << ", " << int(ac.b) << ", "
                            << int(ac.c) << ", " << int(ac.d) << ") row " << r << " column " << c;
            }
        }
    }
}

}  // namespace
