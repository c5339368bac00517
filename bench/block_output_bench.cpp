// The decoder's transform fused with the clamped add, each version the
// dispatch can choose, of one block and of two at once, on blocks with a
// decoder's spread of coefficients.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "dsp/block_output.h"
#include "dsp/dispatch.h"
#include "platform/cpu_features.h"

namespace {

// Runs each transform-and-add version on this one fixed block, so their rates differ by code and
// not by data. The benchmarks pick a function, from the portable code or through the dispatch, and
// hand it to run_add or run_add_pair, which skip with an error when it is null. Of the 64
// coefficients 17 are nonzero, the last at index 63.
constexpr std::int16_t kCoefs[64] = {
    960, -120, 45, 0,  -12, 0, 3, 0, 88, 30, -14, 6, 0, 0, 0, 0, -40, 11, 0, -3, 0, 0, 0, 0,
    9,   0,    -4, 0,  0,   0, 0, 0, 0,  2,  0,   0, 0, 0, 0, 0, 0,   0,  1, 0,  0, 0, 0, 0,
    0,   0,    0,  0,  0,   0, 0, 0, 0,  0,  0,   0, 0, 0, 0, -1,
};

void run_add(benchmark::State &state, deco::BlockOutputFn add) {
    if (!add) {
        state.SkipWithError("not on this processor");
        return;
    }
    alignas(16) std::int16_t block[64];
    std::uint8_t pixels[8 * 32];
    std::memset(pixels, 120, sizeof pixels);
    for (auto _ : state) {
        // The function gets a writable block, so every turn starts from a fresh copy, whose cost
        // is timed too. The pixels are filled only once, so each add builds on the previous
        // result.
        std::memcpy(block, kCoefs, sizeof block);
        add(block, pixels, 32);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TransformAddC(benchmark::State &state) { run_add(state, deco::transform_add_c); }
void BM_TransformAddSse2(benchmark::State &state) {
    // Clearing the AVX2 bit keeps the dispatch from choosing that version on a processor that has
    // it.
    run_add(state, deco::block_output_simd(deco::probe_cpu_flags() & ~deco::kCpuAvx2).add);
}
void BM_TransformAddAvx2(benchmark::State &state) {
    const int flags = deco::probe_cpu_flags();
    // The flag is tested first because the dispatch might otherwise return another version, which
    // would be reported under the AVX2 name.
    run_add(state, (flags & deco::kCpuAvx2) ? deco::block_output_simd(flags).add : nullptr);
}

// Two such blocks at once, the items counted in blocks.
void run_add_pair(benchmark::State &state, deco::BlockPairOutputFn add) {
    if (!add) {
        state.SkipWithError("not on this processor");
        return;
    }
    alignas(16) std::int16_t blocks[2][64];
    std::uint8_t pixels[8 * 32];
    std::memset(pixels, 120, sizeof pixels);
    for (auto _ : state) {
        std::memcpy(blocks[0], kCoefs, sizeof blocks[0]);
        std::memcpy(blocks[1], kCoefs, sizeof blocks[1]);
        // With a stride of 32, the blocks lie side by side in the same eight rows, at columns 0 to
        // 7 and 8 to 15.
        add(blocks[0], blocks[1], pixels, pixels + 8, 32);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(2 * state.iterations());
}

void BM_TransformAddPairC(benchmark::State &state) { run_add_pair(state, deco::transform_add_pair_c); }
void BM_TransformAddPairSse2(benchmark::State &state) {
    run_add_pair(state, deco::block_pair_output_simd(deco::probe_cpu_flags() & ~deco::kCpuAvx2).add);
}
void BM_TransformAddPairAvx2(benchmark::State &state) {
    const int flags = deco::probe_cpu_flags();
    run_add_pair(state, (flags & deco::kCpuAvx2) ? deco::block_pair_output_simd(flags).add : nullptr);
}

BENCHMARK(BM_TransformAddC);
BENCHMARK(BM_TransformAddSse2);
BENCHMARK(BM_TransformAddAvx2);
BENCHMARK(BM_TransformAddPairC);
BENCHMARK(BM_TransformAddPairSse2);
BENCHMARK(BM_TransformAddPairAvx2);

}  // namespace
