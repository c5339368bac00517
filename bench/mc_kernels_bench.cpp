// Each motion-compensation kernel, C reference and SIMD version, over a
// reference plane of 352 x 288 with the rows the library passes (16 luma,
// 8 chroma), at source positions of every alignment; and the chroma pairs,
// which do both 8 x 8 chroma areas of a macroblock in one call, on two
// planes of 176 x 144.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "dsp/mc_kernels.h"

namespace {

constexpr int kWidth = 352, kHeight = 288;

void run_kernel(benchmark::State &state, deco::McKernelFn fn, int rows) {
    std::vector<std::uint8_t> src(kWidth * (kHeight + 1));
    // Destination shifted by half a page, so that its stores do not alias
    // the source loads (same address bits 0..11).
    constexpr int kDstShift = 2048 + 64;
    std::vector<std::uint8_t> dstBlock(kWidth * kHeight + kDstShift);
    std::uint8_t *dst = dstBlock.data() + kDstShift;
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i * 37 + (i >> 9));
    int col = 0, row = 0;
    for (auto _ : state) {
        fn(src.data() + row * kWidth + col, dst + row * kWidth + (col & ~15), kWidth, kWidth, rows);
        benchmark::ClobberMemory();
        col = (col + 17) % (kWidth - 32);
        row = (row + 16) % (kHeight - 32);
    }
    state.SetItemsProcessed(state.iterations());
}

void run_chroma_pair(benchmark::State &state, deco::McChromaFn fn) {
    constexpr int c = kWidth / 2, rows = kHeight / 2;
    std::vector<std::uint8_t> src(2 * c * (rows + 1)), dstBlock(2 * c * rows + 2048 + 64);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i * 37 + (i >> 9));
    const std::uint8_t *srcU = src.data(), *srcV = src.data() + c * (rows + 1);
    std::uint8_t *dstU = dstBlock.data() + 2048 + 64, *dstV = dstU + c * rows;
    int col = 0, row = 0;
    for (auto _ : state) {
        const int at = row * c + col;
        fn(srcU + at, srcV + at, dstU + row * c + (col & ~7), dstV + row * c + (col & ~7), c);
        benchmark::ClobberMemory();
        col = (col + 9) % (c - 16);
        row = (row + 8) % (rows - 16);
    }
    state.SetItemsProcessed(state.iterations());
}

const bool registered = [] {
    for (int k = 0; k < deco::kMcKernelCount; ++k) {
        const int rows = (k & 1) ? 8 : 16;  // odd table entries are the 8-wide chroma kernels
        const std::string name = std::string(deco::kMcKernelNames[k]);
        benchmark::RegisterBenchmark((name + "/c").c_str(), run_kernel, deco::mc_kernel_c(k), rows);
        if (deco::McKernelFn simd = deco::mc_kernel_simd(k, check_cpu_features()))
            benchmark::RegisterBenchmark((name + "/simd").c_str(), run_kernel, simd, rows);
    }
    for (int f = 0; f < 4; ++f) {
        const std::string name = std::string("chroma pair ") + deco::kMcKernelNames[2 * f + 1];
        benchmark::RegisterBenchmark((name + "/c").c_str(), run_chroma_pair, deco::mc_chroma_c(f));
        if (deco::McChromaFn simd = deco::mc_chroma_simd(f, check_cpu_features()))
            benchmark::RegisterBenchmark((name + "/simd").c_str(), run_chroma_pair, simd);
    }
    return true;
}();

}  // namespace
