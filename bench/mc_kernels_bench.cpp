// Each motion-compensation kernel, C reference and SIMD version, over a
// reference plane of 352 x 288 with the rows the library passes (16 luma,
// 8 chroma), at source positions of every alignment.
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

const bool registered = [] {
    for (int k = 0; k < deco::kMcKernelCount; ++k) {
        const int rows = (k & 1) ? 8 : 16;  // odd table entries are the 8-wide chroma kernels
        const std::string name = std::string(deco::kMcKernelNames[k]);
        benchmark::RegisterBenchmark((name + "/c").c_str(), run_kernel, deco::mc_kernel_c(k), rows);
        if (deco::McKernelFn simd = deco::mc_kernel_simd(k, check_cpu_features()))
            benchmark::RegisterBenchmark((name + "/simd").c_str(), run_kernel, simd, rows);
    }
    return true;
}();

}  // namespace
