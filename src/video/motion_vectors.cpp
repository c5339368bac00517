#include "video/motion_vectors.h"

namespace deco {

namespace {

constexpr std::int32_t kInter4v = 2;

// Slot `slot` of the cell at array position (row, column), already offset
// by the guard row and column.
inline std::int32_t cell(const DecoPlayer *player, int component, int slot, int row, int column) {
    return player->motionVectors[component][slot][row][column];
}

// A neighbour's candidate: the named block vector when it is INTER4V, its
// macroblock vector otherwise.
inline std::int32_t neighbour(const DecoPlayer *player, int component, int row, int column,
                              int blockSlot) {
    const int slot = player->mbTypes[row][column] == kInter4v ? blockSlot : 0;
    return cell(player, component, slot, row, column);
}

inline std::int32_t median(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int32_t high = a > b ? (a > c ? a : c) : (b > c ? b : c);
    const std::int32_t low = a < b ? (a < c ? a : c) : (b < c ? b : c);
    return a + b + c - high - low;
}

inline std::int32_t median_of(std::int32_t mv1, std::int32_t mv2, std::int32_t mv3) {
    if (mv2 == kVectorOutsidePicture) return mv1;
    return median(mv1, mv2, mv3);
}

// (r, q) are array positions: macroblock row + 1, column + 1. The
// macroblock vector and the upper-left block vector have the same candidates.
std::int32_t predict_from_neighbours(const DecoPlayer *p, int r, int q, int c) {
    return median_of(neighbour(p, c, r, q - 1, 2), neighbour(p, c, r - 1, q, 3),
                     neighbour(p, c, r - 1, q + 1, 3));
}

std::int32_t predict_upper_right(const DecoPlayer *p, int r, int q, int c) {
    return median_of(cell(p, c, 1, r, q), neighbour(p, c, r - 1, q, 4),
                     neighbour(p, c, r - 1, q + 1, 3));
}

std::int32_t predict_lower_left(const DecoPlayer *p, int r, int q, int c) {
    return median_of(neighbour(p, c, r, q - 1, 4), cell(p, c, 1, r, q), cell(p, c, 2, r, q));
}

std::int32_t predict_lower_right(const DecoPlayer *p, int r, int q, int c) {
    return median_of(cell(p, c, 3, r, q), cell(p, c, 1, r, q), cell(p, c, 2, r, q));
}

using Predictor = std::int32_t (*)(const DecoPlayer *, int, int, int);

constexpr Predictor kPredictors[5] = {
    predict_from_neighbours, predict_from_neighbours, predict_upper_right,
    predict_lower_left,      predict_lower_right,
};

}  // namespace

std::int32_t predict_vector(const DecoPlayer *player, int column, int row, int slot, int component) {
    return kPredictors[slot](player, row + 1, column + 1, component);
}

std::int32_t add_vector_difference(std::int32_t diff, std::int32_t prediction) {
    const std::int32_t d = diff > 31 ? diff - 64 : diff;
    std::int32_t v = d + prediction;
    if (v > 31) v -= 64;
    if (v < -32) v += 64;
    return v;
}

}  // namespace deco
