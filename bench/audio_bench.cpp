// The audio path's per-frame and per-chunk work: the fill step and the
// software mixer with every device sounding.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/wave_ring.h"
#include "core/library.h"
#include "deco/deco.h"
#include "platform/wave_out.h"
#include "platform/wave_out_test_hook.h"

namespace {

// Times two audio steps on one shared library instance: putting a 640-byte frame into the wave
// ring for a playing channel, and rendering chunks from twenty of the ring's devices. Both
// benchmarks call start_library first; its function-local static runs this constructor once per
// process, so they work on the same g_library. The recorder is switched on before Deco_Init, so
// initialisation already runs with it in place.
struct AudioLibrary {
    AudioLibrary() {
        deco::wave_test_use_recorder(true);
        Deco_Init();
    }
};

void start_library() { static AudioLibrary library; }

void BM_FillStep(benchmark::State &state) {
    start_library();
    const int channel = Deco_CreatePlayer(176, 144, 25, 0, 0);
    Deco_PlayAudio(channel);
    DecoPlayer *player = Deco_GetParam(channel);
    std::vector<std::uint8_t> frame(640, 0x11);
    for (auto _ : state) {
        deco::wave_put_frame(&deco::g_library.audio.waveRing, player, frame.data());
        benchmark::ClobberMemory();
    }
    Deco_StopAudio(channel);
    Deco_DeletePlayer(channel);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 640);
}
BENCHMARK(BM_FillStep);

// One 20 ms chunk of 160 samples mixed from 20 sounding devices.
void BM_MixTwentyDevices(benchmark::State &state) {
    start_library();
    std::vector<std::int16_t> out(160);
    deco::WaveRing &ring = deco::g_library.audio.waveRing;
    for (auto _ : state) {
        // Queuing one header per device is kept out of the timing, so the figure covers the twenty
        // renders below.
        state.PauseTiming();
        for (int k = 0; k < 20; ++k)
            deco::wave_device_write(ring.devices[k], &ring.headers[k], 32);
        deco::wave_test_take_calls();  // the recorder keeps every buffer
        state.ResumeTiming();
        for (int chunk = 0; chunk < 20; ++chunk) {
            deco::wave_test_render(out.data(), 160);
            benchmark::DoNotOptimize(out.data());
        }
    }
    for (int k = 0; k < 20; ++k) deco::wave_device_reset(ring.devices[k]);
    // An item is one rendered chunk: 100 iterations count as 2000.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 20);
}
BENCHMARK(BM_MixTwentyDevices);

}  // namespace
