// Synthetic stream units for soak runs, fuzz seeds and cross-platform
// digests: intra and inter pictures of a given size with PCM or ADPCM audio
// and an overlay block. Code words are written as bit strings here.
#pragma once
#include <cstdint>
#include <vector>

namespace deco_test {

using Unit = std::vector<std::uint8_t>;

struct SyntheticStreamOptions {
    int width = 176;
    int height = 144;
    int pictures = 12;      // the first is intra, then inter pictures
    int intraPeriod = 6;    // an intra picture every so many pictures
    bool adpcm = true;      // ADPCM frames, else PCM frames
    int audioFramesPerUnit = 1;
    std::uint32_t seed = 1;
};

// One unit per picture, each ending with a zero byte after its trailer.
std::vector<Unit> make_synthetic_stream(const SyntheticStreamOptions &options);

// A unit of random bytes that may or may not hold a start code.
Unit make_garbage_unit(std::uint32_t seed, std::size_t length);

}  // namespace deco_test
