// Speed of the integer transform and of the macroblock layer on an intra
// picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/dispatch.h"
#include "core/library.h"
#include "../tests/support/bit_writer.h"
#include "deco/deco.h"
#include "dsp/exact_idct.h"
#include "video/macroblock_layer.h"

namespace {

// Blocks as intra pictures produce them: mostly a DC and a few low
// frequencies, some DC only, some dense.
std::vector<std::int16_t> sample_blocks(int count) {
    std::mt19937 random(7);
    std::vector<std::int16_t> blocks(std::size_t(count) * 64, 0);
    const int zigzagStart[10] = {1, 8, 16, 9, 2, 3, 10, 17, 24, 32};
    for (int b = 0; b < count; ++b) {
        std::int16_t *block = blocks.data() + std::size_t(b) * 64;
        block[0] = std::int16_t(8 * (random() % 254));
        const int kind = b % 8;
        const int events = kind == 0 ? 0 : (kind == 7 ? 40 : 1 + int(random() % 6));
        for (int e = 0; e < events; ++e) {
            const int index = kind == 7 ? int(random() % 64) : zigzagStart[random() % 10];
            block[index] = std::int16_t(int(random() % 121) - 60);
        }
    }
    return blocks;
}

// The blocks stay in the first-level cache; each is copied into a work
// block before its transform, since the transform works in place.
void run_transform(benchmark::State &state, deco::ExactIdctFn transform) {
    const int count = 64;
    const std::vector<std::int16_t> source = sample_blocks(count);
    alignas(16) std::int16_t work[64];
    for (auto _ : state) {
        for (int b = 0; b < count; ++b) {
            std::memcpy(work, source.data() + std::size_t(b) * 64, sizeof work);
            transform(work);
            benchmark::DoNotOptimize(work[0]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_IdctInt(benchmark::State &state) { run_transform(state, deco::exact_idct); }
BENCHMARK(BM_IdctInt);

void BM_IdctIntSimd(benchmark::State &state) {
    const deco::ExactIdctFn simd = deco::exact_idct_simd(check_cpu_features());
    if (!simd) {
        state.SkipWithError("no SIMD transform on this processor");
        return;
    }
    run_transform(state, simd);
}
BENCHMARK(BM_IdctIntSimd);

// A CIF intra picture: every block coded with an INTRADC and four events.
deco_test::BitWriter intra_picture(int macroblocks) {
    std::mt19937 random(11);
    deco_test::BitWriter w;
    for (int n = 0; n < macroblocks; ++n) {
        w.code("011").code("11");  // INTRA, Cb and Cr coded; all luma coded
        for (int k = 0; k < 6; ++k) {
            w.byte(std::uint8_t(16 + random() % 220));
            w.code("10").bit(random() & 1);    // RUN 0, LEVEL 1
            w.code("110").bit(random() & 1);   // RUN 1, LEVEL 1
            w.code("1111").bit(random() & 1);  // RUN 0, LEVEL 2
            w.code("0111").bit(random() & 1);  // LAST, RUN 0, LEVEL 1
        }
    }
    return w.code("1111 1111 1111 1111 1111 1111 1111 1111");
}

void BM_DecodeIntraPicture(benchmark::State &state) {
    const int width = 352, height = 288;
    if (Deco_Init() != 0) {
        state.SkipWithError("Deco_Init failed");
        return;
    }
    const int index = Deco_CreatePlayer(width, height, 25, 2, 0);
    DecoPlayer *player = Deco_GetParam(index);
    const deco_test::BitWriter w = intra_picture((width / 16) * (height / 16));
    std::memcpy(player->inputBuffer, w.bytes().data(), w.bytes().size());
    for (auto _ : state) {
        player->cursor.data = player->inputBuffer;
        player->cursor.length = std::int32_t(w.bytes().size());
        player->cursor.bitPos = 0;
        player->endOfData = 0;
        player->pictureType = 0;
        player->quantiser = 8;
        player->weightMode = 0;
        player->targetStore = player->currentStore;
        deco::decode_macroblocks(player, deco::g_library.kernels);
        benchmark::DoNotOptimize(player->currentStore.y[0]);
    }
    state.SetItemsProcessed(state.iterations() * (width / 16) * (height / 16));
    Deco_DeletePlayer(index);
    Deco_Clear();
}
BENCHMARK(BM_DecodeIntraPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
