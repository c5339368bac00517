// The copy of a 704 x 576 picture into the next slot of a ring, plain and
// with streaming stores: a ring of 10 slots (6 MB, one channel's, which the
// L3 cache holds) and one of 80 (48 MB, as the rings of a wall, which it
// does not).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "dsp/picture_copy.h"

namespace {

constexpr std::size_t kPictureBytes = 704 * 576 * 3 / 2;

void copy_into_ring(benchmark::State &state, deco::PictureCopyFn copy, std::size_t slots) {
    std::vector<std::uint8_t> picture(kPictureBytes, 7), ring(kPictureBytes * slots + 64);
    std::uint8_t *first = ring.data() + (64 - reinterpret_cast<std::uintptr_t>(ring.data()) % 64) % 64;
    std::size_t slot = 0;
    for (auto _ : state) {
        copy(first + slot * kPictureBytes, picture.data(), kPictureBytes);
        benchmark::ClobberMemory();
        slot = (slot + 1) % slots;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kPictureBytes));
}

const bool registered = [] {
    for (const std::size_t slots : {10, 80}) {
        const std::string ring = "ring copy " + std::to_string(slots) + " slots";
        benchmark::RegisterBenchmark((ring + "/c").c_str(), copy_into_ring, deco::picture_copy_c, slots);
        if (deco::PictureCopyFn simd = deco::picture_copy_simd(check_cpu_features()))
            benchmark::RegisterBenchmark((ring + "/simd").c_str(), copy_into_ring, simd, slots);
    }
    return true;
}();

}  // namespace
