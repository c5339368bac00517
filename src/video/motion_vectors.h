// Median prediction of motion vectors and the addition of differences.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

constexpr std::int32_t kVectorOutsidePicture = 999;

struct MotionVector {
    std::int32_t x, y;
};

// The prediction of vector `slot` (0 the macroblock's, 1..4 its blocks')
// of the macroblock at (column, row), both components.
MotionVector predict_vector(const DecoPlayer *player, int column, int row, int slot);
// The vector from a difference (0..63, modulo 64) and its prediction, in
// -32..31. Inline: it runs twice for every coded vector.
inline std::int32_t add_vector_difference(std::int32_t diff, std::int32_t prediction) {
    const std::int32_t d = diff > 31 ? diff - 64 : diff;
    std::int32_t v = d + prediction;
    if (v > 31) v -= 64;
    if (v < -32) v += 64;
    return v;
}

}  // namespace deco
