#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "audio/adpcm_decoder.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"

namespace {

// A unit's worth of frames (30) of random code words, decoded back to back
// by the C reference (argument 0) or the kernel the library picks (1).
void BM_AdpcmDecodeFrame(benchmark::State &state) {
    const deco::AdpcmFrameFn kernel =
        state.range(0) ? deco::kernel_table_for(check_cpu_features()).adpcmFrame : deco::adpcm_frame_c;
    constexpr int kFrames = 30;
    std::vector<std::uint8_t> codes(kFrames * 160);
    std::mt19937 random(721);
    for (auto &b : codes) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> pcm(kFrames * 640);
    deco::AdpcmState adpcm;
    deco::adpcm_reset(&adpcm);
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f)
            deco::adpcm_decode_frame(&adpcm, codes.data() + 160 * f, pcm.data() + 640 * f, kernel);
        benchmark::DoNotOptimize(pcm.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * 320, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdpcmDecodeFrame)->Arg(0)->Arg(1);

}  // namespace
