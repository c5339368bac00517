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
std::int32_t add_vector_difference(std::int32_t diff, std::int32_t prediction);

}  // namespace deco
