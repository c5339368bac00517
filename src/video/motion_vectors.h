// Median prediction of motion vectors and the addition of differences.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

constexpr std::int32_t kVectorOutsidePicture = 999;

std::int32_t predict_vector(const DecoPlayer *player, int column, int row, int slot, int component);
std::int32_t add_vector_difference(std::int32_t diff, std::int32_t prediction);

}  // namespace deco
