// The lifecycle calls with an allocation failure injected at a point the
// input chooses. A call that fails must return its failure result and change
// nothing, and give back every heap block it took (counted by the heap, so no
// leak checker scans the process per input; LeakSanitizer checks the rest at
// exit); the library must stay usable.
#include <cstdint>
#include <cstdlib>

#include "deco/deco.h"
#include "fuzz_input.h"
#include "platform/heap.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr int kSizes[][2] = {{176, 144}, {352, 288}, {704, 576}, {16, 16}, {180, 100}};

// Runs `call` with the allocation after `successes` successful ones failing;
// when the call fails, it must have given back every block it took.
template <typename Call>
std::int32_t with_failure(long successes, Call call) {
    const long blocks = deco::heap_blocks_in_use();
    deco::heap_fail_after(successes);
    const std::int32_t result = call();
    deco::heap_fail_after(-1);
    if (result == -1) require(deco::heap_blocks_in_use() == blocks);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput in{data, size};
    const std::uint8_t start = in.u8();
    if (start & 1) {
        // A fresh start whose allocation number `start / 2` fails.
        Deco_Clear();
        require(deco::heap_blocks_in_use() == 0);
        if (with_failure(start / 2, [] { return Deco_Init(); }) != 0) require(Deco_GetParam(0) == nullptr);
    }
    require(Deco_Init() == 0);
    const long idle = deco::heap_blocks_in_use();

    while (!in.empty()) {
        const long failing = in.u8() % 8;
        const std::int32_t index = std::int32_t(in.u8() % 64);
        const auto &wh = kSizes[in.u8() % 5];
        const std::int32_t slots = in.u8() % 6;
        switch (in.u8() % 3) {
        case 0: {
            const std::int32_t made = with_failure(failing, [&] { return Deco_CreatePlayer(wh[0], wh[1], 25, slots, 1); });
            require(made == -1 || (made >= 0 && made < 64 && Deco_GetParam(made)->slot == made));
            break;
        }
        case 1: {
            const DecoPlayer *record = Deco_GetParam(index);
            const std::int32_t before = record->slot == index ? record->bufNum : -1;
            const std::int32_t result = with_failure(failing, [&] { return Deco_SetBufNum(index, slots); });
            if (before < 0) {
                require(result == -1);
            } else {
                require(record->bufNum == (result == 0 ? slots : before));
            }
            break;
        }
        default: {
            const DecoPlayer *record = Deco_GetParam(index);
            const bool open = record->slot == index;
            const std::int32_t width = record->width, height = record->height;
            const std::int32_t result = with_failure(failing, [&] { return Deco_ChangeVideoParam(index, wh[0], wh[1]); });
            if (!open) {
                require(result == -1);
            } else if (result == 0) {
                require(record->width == wh[0] && record->height == wh[1]);
            } else {
                require(record->width == width && record->height == height);
            }
            break;
        }
        }
    }
    for (int index = 0; index < 64; ++index) Deco_DeletePlayer(index);
    // The library is still usable.
    const std::int32_t channel = Deco_CreatePlayer(176, 144, 25, 2, 1);
    require(channel >= 0);
    Deco_DeletePlayer(channel);
    require(deco::heap_blocks_in_use() == idle);
    return 0;
}
