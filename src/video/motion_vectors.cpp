#include "video/motion_vectors.h"

#include <cstddef>
#include <type_traits>

namespace deco {

namespace {

constexpr std::int32_t kInter4v = 2;

// The vector planes' strides, in components: from a cell's x component
// of slot 0, slot k lies k slot strides on and the y component one
// component stride on.
using VectorPlanes = decltype(DecoPlayer::motionVectors);
constexpr std::ptrdiff_t kColumnsPerRow = std::extent_v<VectorPlanes, 3>;
constexpr std::ptrdiff_t kSlotStride = std::extent_v<VectorPlanes, 2> * kColumnsPerRow;
constexpr std::ptrdiff_t kComponentStride = std::extent_v<VectorPlanes, 1> * kSlotStride;

// A candidate: the x component of one slot of one cell, at array position
// (row, column), already offset by the guard row and column. Candidates are
// addressed from the flat planes so that a cell's slots and components are
// constant steps apart, not products recomputed for every component.
using Candidate = const std::int32_t *;

inline Candidate cell_at(const DecoPlayer *player, int row, int column, int slot) {
    return &player->motionVectors[0][0][0][0] + slot * kSlotStride + row * kColumnsPerRow + column;
}

// A neighbour's candidate: the named block vector when it is INTER4V, its
// macroblock vector otherwise.
inline Candidate neighbour(const DecoPlayer *player, int row, int column, int blockSlot) {
    return cell_at(player, row, column, player->mbTypes[row][column] == kInter4v ? blockSlot : 0);
}

// In selections of values, not of references, which GCC compiles to
// conditional moves: the vectors are a coin toss to the branch predictor.
inline std::int32_t median(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int32_t low = a < b ? a : b, high = a < b ? b : a;
    const std::int32_t capped = high < c ? high : c;
    return low < capped ? capped : low;
}

inline std::int32_t median_of(std::int32_t mv1, std::int32_t mv2, std::int32_t mv3) {
    if (mv2 == kVectorOutsidePicture) return mv1;
    return median(mv1, mv2, mv3);
}

inline MotionVector median_of(Candidate a, Candidate b, Candidate c) {
    return {median_of(a[0], b[0], c[0]), median_of(a[kComponentStride], b[kComponentStride], c[kComponentStride])};
}

}  // namespace

// (r, q) are array positions: macroblock row + 1, column + 1. The
// macroblock vector and the upper-left block vector have the same
// candidates; each component is the median of the same three cells.
MotionVector predict_vector(const DecoPlayer *p, int column, int row, int slot) {
    const int r = row + 1, q = column + 1;
    switch (slot) {
    case 2:  // upper right
        return median_of(cell_at(p, r, q, 1), neighbour(p, r - 1, q, 4), neighbour(p, r - 1, q + 1, 3));
    case 3:  // lower left
        return median_of(neighbour(p, r, q - 1, 4), cell_at(p, r, q, 1), cell_at(p, r, q, 2));
    case 4:  // lower right
        return median_of(cell_at(p, r, q, 3), cell_at(p, r, q, 1), cell_at(p, r, q, 2));
    default:
        return median_of(neighbour(p, r, q - 1, 2), neighbour(p, r - 1, q, 3), neighbour(p, r - 1, q + 1, 3));
    }
}

}  // namespace deco
