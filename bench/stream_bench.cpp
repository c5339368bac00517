#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "deco/deco.h"
#include "bitstream/bit_reader.h"

namespace {

// A unit of random bytes with every zero byte replaced, so that no start
// code occurs and the search walks the whole unit.
struct RandomUnit {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<DecoPlayer> player = std::make_unique<DecoPlayer>();

    explicit RandomUnit(std::int32_t length) : bytes(std::size_t(length) + 4) {
        std::mt19937 random(1);
        for (auto &b : bytes) b = std::uint8_t(random() | 1);
        player->cursor.data = bytes.data();
        player->cursor.length = length;
    }
    DecoPlayer *rewound() {
        player->cursor.bitPos = 0;
        player->endOfData = 0;
        return player.get();
    }
};

void BM_FindStartCode(benchmark::State &state) {
    RandomUnit unit(std::int32_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(deco::find_start_code(unit.rewound()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindStartCode)->Arg(4096)->Arg(65536);

// Reads the whole unit in fields of mixed widths, as the syntax parsers do.
void BM_GetBitsMixedWidths(benchmark::State &state) {
    RandomUnit unit(std::int32_t(state.range(0)));
    const int widths[] = {1, 3, 6, 9, 12, 1, 5, 18};
    for (auto _ : state) {
        DecoPlayer *player = unit.rewound();
        std::uint32_t sum = 0;
        for (std::size_t i = 0; !player->endOfData; ++i) sum += deco::get_bits(player, widths[i & 7]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GetBitsMixedWidths)->Arg(65536);

}  // namespace
