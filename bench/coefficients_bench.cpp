// Speed of the block layer: TCOEF events of random blocks, as a unit of
// many inter blocks, each ended by LAST.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "../tests/support/bit_writer.h"
#include "deco/deco.h"
#include "format/h263_code_words.h"
#include "video/coefficients.h"

namespace {

constexpr int kBlocks = 512;

// Blocks of 1 to 12 events drawn from every TCOEF code with a random sign,
// one in twenty an escape; the last event of each block takes a LAST code.
struct CodedBlocks {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<DecoPlayer> player = std::make_unique<DecoPlayer>();
    int events = 0;

    CodedBlocks() {
        std::vector<const deco::CodeWord *> notLast, last;
        for (const deco::CodeWord &code : deco::kTcoefCodes) {
            if (code.value == 7167) continue;
            (code.value >= 4096 ? last : notLast).push_back(&code);
        }
        std::mt19937 random(3);
        deco_test::BitWriter w;
        for (int b = 0; b < kBlocks; ++b) {
            const int count = 1 + int(random() % 12);
            for (int e = 0; e < count; ++e) {
                const bool final = e == count - 1;
                if (random() % 20 == 0) {
                    w.code("0000 011").bits(final, 1).bits(0, 6).bits(1 + random() % 254, 8);
                } else {
                    const auto &pool = final ? last : notLast;
                    w.code(pool[random() % pool.size()]->bits).bits(random() & 1, 1);
                }
                ++events;
            }
        }
        bytes = w.bytes();
        bytes.resize(bytes.size() + 8, 0);
        player->cursor.data = bytes.data();
        player->cursor.length = std::int32_t(bytes.size() - 8);
        player->quantiser = 5;
    }
};

void BM_DecodeBlockCoefs(benchmark::State &state) {
    CodedBlocks blocks;
    DecoPlayer *player = blocks.player.get();
    for (auto _ : state) {
        player->cursor.bitPos = 0;
        player->endOfData = 0;
        for (int b = 0; b < kBlocks; ++b) deco::decode_block_coefs(player, 0, 1);
        benchmark::DoNotOptimize(player->cursor.coefBlocks[0][0]);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * blocks.events);
}
BENCHMARK(BM_DecodeBlockCoefs);

void BM_ClearBlocks(benchmark::State &state) {
    auto player = std::make_unique<DecoPlayer>();
    for (auto _ : state) {
        deco::clear_blocks(player.get());
        benchmark::DoNotOptimize(player->cursor.coefBlocks[5][63]);
    }
}
BENCHMARK(BM_ClearBlocks);

}  // namespace
