// The exported fast transforms and their portable code, on a block with the
// spread of coefficients a decoder sees (a few large low frequencies).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "deco/deco.h"
#include "dsp/export_idct.h"

namespace {

// Times in-place 8 x 8 transforms by passing each as a template argument to one loop, which copies
// this block afresh every turn because the transform overwrites it. The copy is therefore part of
// each figure.
constexpr std::int16_t kCoefs[64] = {
    960, -120, 45, 0,  -12, 0, 3, 0, 88, 30, -14, 6, 0, 0, 0, 0, -40, 11, 0, -3, 0, 0, 0, 0,
    9,   0,    -4, 0,  0,   0, 0, 0, 0,  2,  0,   0, 0, 0, 0, 0, 0,   0,  1, 0,  0, 0, 0, 0,
    0,   0,    0,  0,  0,   0, 0, 0, 0,  0,  0,   0, 0, 0, 0, -1,
};

template <void (*Transform)(std::int16_t *)>
void BM_idct(benchmark::State &state) {
    alignas(16) std::int16_t block[64];
    for (auto _ : state) {
        std::memcpy(block, kCoefs, sizeof block);
        Transform(block);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    // MMX registers overlay the x87 ones, so the state is emptied before later floating-point code
    // runs. It follows the loop, outside the timing.
    deco::empty_mmx_state();
    state.SetItemsProcessed(state.iterations());
}

// These wrappers give the exported functions the exact signature that the template parameter
// takes.
void exported_mmx(std::int16_t *b) { idct_mmx(b); }
void exported_xmm(std::int16_t *b) { idct_xmm(b); }
void exported_sse2(std::int16_t *b) { idct_sse2(b); }

BENCHMARK(BM_idct<exported_mmx>)->Name("idct_mmx");
BENCHMARK(BM_idct<exported_xmm>)->Name("idct_xmm");
BENCHMARK(BM_idct<exported_sse2>)->Name("idct_sse2");
BENCHMARK(BM_idct<deco::idct_mmx_c>)->Name("idct_mmx_c");
BENCHMARK(BM_idct<deco::idct_sse2_c>)->Name("idct_sse2_c");

}  // namespace
