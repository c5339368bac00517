#include "video/motion_vectors.h"

namespace deco {

namespace {

constexpr std::int32_t kInter4v = 2;

// A candidate: slot `slot` of the cell at array position (row, column),
// already offset by the guard row and column.
struct Candidate {
    int row, column, slot;
};

// A neighbour's candidate: the named block vector when it is INTER4V, its
// macroblock vector otherwise.
inline Candidate neighbour(const DecoPlayer *player, int row, int column, int blockSlot) {
    return {row, column, player->mbTypes[row][column] == kInter4v ? blockSlot : 0};
}

inline std::int32_t component(const DecoPlayer *player, int c, const Candidate &at) {
    return player->motionVectors[c][at.slot][at.row][at.column];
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

inline MotionVector median_of(const DecoPlayer *p, const Candidate &a, const Candidate &b, const Candidate &c) {
    return {median_of(component(p, 0, a), component(p, 0, b), component(p, 0, c)),
            median_of(component(p, 1, a), component(p, 1, b), component(p, 1, c))};
}

}  // namespace

// (r, q) are array positions: macroblock row + 1, column + 1. The
// macroblock vector and the upper-left block vector have the same
// candidates; each component is the median of the same three cells.
MotionVector predict_vector(const DecoPlayer *p, int column, int row, int slot) {
    const int r = row + 1, q = column + 1;
    switch (slot) {
    case 2:  // upper right
        return median_of(p, {r, q, 1}, neighbour(p, r - 1, q, 4), neighbour(p, r - 1, q + 1, 3));
    case 3:  // lower left
        return median_of(p, neighbour(p, r, q - 1, 4), {r, q, 1}, {r, q, 2});
    case 4:  // lower right
        return median_of(p, {r, q, 3}, {r, q, 1}, {r, q, 2});
    default:
        return median_of(p, neighbour(p, r, q - 1, 2), neighbour(p, r - 1, q, 3), neighbour(p, r - 1, q + 1, 3));
    }
}

}  // namespace deco
