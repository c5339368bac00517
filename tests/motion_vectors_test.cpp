/*
 * Checks motion vector prediction by writing macroblock types and vectors straight into a player's
 * tables and comparing what deco::predict_vector returns for one slot. A fixture test calls open()
 * first, because it creates the player and writes the guard cells around the picture; set() and
 * fill() then place vectors, which stay there for later checks in the same test. The last test
 * needs no player and checks how a difference is added to a prediction.
 */
#include <cstdint>

#include "support/library.h"
#include "support/stream_input.h"
#include "video/macroblock_layer.h"
#include "video/motion_vectors.h"

namespace {

constexpr int kInter = 0, kInter4v = 2, kIntra = 3;

struct Vector {
    std::int32_t x, y;
};

class VectorPredictionTest : public deco_test::LibraryTest {
protected:
    void open(int width, int height) {
        player_ = deco_test::open_channel(width, height);
        deco::write_guard_cells(player_);
    }
    // Macroblock (row, column) of the picture, outside the guards.
    void set(int row, int column, int type, int slot, Vector v) {
        // The tables have a guard row above and a guard column to the left, so picture cell (0, 0)
        // is stored at [1][1].
        player_->mbTypes[row + 1][column + 1] = type;
        player_->motionVectors[0][slot][row + 1][column + 1] = v.x;
        player_->motionVectors[1][slot][row + 1][column + 1] = v.y;
    }
    void fill(int row, int column, int type, Vector v) {
        for (int slot = 0; slot < 5; ++slot) set(row, column, type, slot, v);
    }
    Vector predict(int row, int column, int slot) {
        // predict_vector takes the column before the row, the reverse of the order used by these
        // helpers.
        const deco::MotionVector v = deco::predict_vector(player_, column, row, slot);
        return {v.x, v.y};
    }

    DecoPlayer *player_ = nullptr;
};

// Evaluates its argument once, so both components come from the same prediction, and forms a
// single statement that can follow an unbraced for.
#define EXPECT_VECTOR(actual, ex, ey)   \
    do {                                \
        const Vector v_ = (actual);     \
        EXPECT_EQ(v_.x, ex);            \
        EXPECT_EQ(v_.y, ey);            \
    } while (0)

TEST_F(VectorPredictionTest, PictureEdges) {
    open(176, 144);
    for (int slot = 0; slot < 2; ++slot) EXPECT_VECTOR(predict(0, 0, slot), 0, 0);

    // Top row: the left neighbour's vector, its slot 2 when it is INTER4V.
    set(0, 3, kInter, 0, {5, -3});
    EXPECT_VECTOR(predict(0, 4, 0), 5, -3);
    // The 20s are decoys in the slots that must not be read; only slot 2 gets the expected vector.
    fill(0, 3, kInter4v, {20, 20});
    set(0, 3, kInter4v, 2, {7, 1});
    EXPECT_VECTOR(predict(0, 4, 0), 7, 1);
    EXPECT_VECTOR(predict(0, 4, 1), 7, 1);
    // Slot 2 of an INTER4V macroblock in the top row: its own slot 1.
    set(0, 5, kInter4v, 1, {-9, 4});
    EXPECT_VECTOR(predict(0, 5, 2), -9, 4);

    // Column 0: median of 0, above and above-right.
    set(0, 0, kInter, 0, {4, -8});
    set(0, 1, kInter, 0, {9, -2});
    // Each component has its own median: x from 0, 4, 9 gives 4, and y from 0, -8, -2 gives -2, so
    // the result need not equal a single candidate.
    EXPECT_VECTOR(predict(1, 0, 0), 4, -2);

    // Last column: median of left, above and 0.
    set(1, 9, kInter, 0, {6, -6});
    set(0, 10, kInter, 0, {10, -1});
    EXPECT_VECTOR(predict(1, 10, 0), 6, -1);
}

TEST_F(VectorPredictionTest, OneMacroblockWidePictureHasTwoZeroCandidates) {
    open(16, 48);
    set(0, 0, kInter, 0, {9, -9});
    // Left and above-right both lie outside the picture and count as 0, so the median of 0, 9, 0
    // is 0 whatever the macroblock above holds.
    EXPECT_VECTOR(predict(1, 0, 0), 0, 0);
}

TEST_F(VectorPredictionTest, MedianWithTies) {
    open(176, 144);
    struct Case {
        int left, above, aboveRight, median;
    };
    // The y components are the negated x values, so each row also checks the mirrored order: 3,
    // -1, 2 gives 2 and -3, 1, -2 gives -2.
    const Case cases[] = {{5, 5, -3, 5}, {-2, 7, 7, 7}, {3, -1, 2, 2}, {-32, 31, 0, 0}, {1, 1, 1, 1}};
    for (const Case &c : cases) {
        set(1, 0, kInter, 0, {c.left, -c.left});
        set(0, 1, kInter, 0, {c.above, -c.above});
        set(0, 2, kInter, 0, {c.aboveRight, -c.aboveRight});
        EXPECT_VECTOR(predict(1, 1, 0), c.median, -c.median);
    }
}

// For every slot, the three candidates hold -5, 7 and 20 and every other
// vector of the cells involved a decoy (30 across, -30 down), so a wrong
// choice of any candidate moves the median of one component.
TEST_F(VectorPredictionTest, CandidatesOfEachSlot) {
    open(176, 144);
    enum Cell { kLeft, kAbove, kAboveRight, kThis };
    struct Candidate {
        Cell cell;
        int slot;
    };
    struct Case {
        int slot, neighbourType;
        Candidate mv[3];
    };
    const Case cases[] = {
        {0, kInter4v, {{kLeft, 2}, {kAbove, 3}, {kAboveRight, 3}}},
        {1, kInter4v, {{kLeft, 2}, {kAbove, 3}, {kAboveRight, 3}}},
        {2, kInter4v, {{kThis, 1}, {kAbove, 4}, {kAboveRight, 3}}},
        {3, kInter4v, {{kLeft, 4}, {kThis, 1}, {kThis, 2}}},
        {4, kInter4v, {{kThis, 3}, {kThis, 1}, {kThis, 2}}},
        {0, kInter, {{kLeft, 0}, {kAbove, 0}, {kAboveRight, 0}}},
        {1, kIntra, {{kLeft, 0}, {kAbove, 0}, {kAboveRight, 0}}},
        {2, kInter, {{kThis, 1}, {kAbove, 0}, {kAboveRight, 0}}},
        {3, kIntra, {{kLeft, 0}, {kThis, 1}, {kThis, 2}}},
    };
    // Indexed by Cell: left (1, 0), above (0, 1), above-right (0, 2), and the predicted macroblock
    // itself at (1, 1).
    const int rows[4] = {1, 0, 0, 1};
    const int columns[4] = {0, 1, 2, 1};
    const int values[3] = {-5, 7, 20};
    for (const Case &c : cases) {
        for (int cell = 0; cell < 4; ++cell) {
            const int type = cell == kThis ? kInter4v : c.neighbourType;
            for (int slot = 0; slot < 5; ++slot) set(rows[cell], columns[cell], type, slot, {30, -30});
        }
        for (int i = 0; i < 3; ++i) {
            const Candidate &m = c.mv[i];
            player_->motionVectors[0][m.slot][rows[m.cell] + 1][columns[m.cell] + 1] = values[i];
            player_->motionVectors[1][m.slot][rows[m.cell] + 1][columns[m.cell] + 1] = values[i];
        }
        // Were the 7 read from a decoy, x would be the median of -5, 30, 20, which is 20. Were the
        // 20 missed, x would stay 7 but y, from -5, 7, -30, would become -5.
        EXPECT_VECTOR(predict(1, 1, c.slot), 7, 7);
    }
}

TEST(VectorDifference, ResultStaysInRange) {
    struct Case {
        std::int32_t diff, prediction, vector;
    };
    // The sum wraps modulo 64 into -32..31: 1 + 31 = 32 becomes -32, and 31 + 31 = 62 becomes -2.
    // A difference of 63 therefore acts as -1.
    const Case cases[] = {{63, 0, -1}, {1, 31, -32}, {32, -1, 31}, {31, 31, -2}, {33, -32, 1},
                          {0, 17, 17}, {0, -32, -32}, {32, 0, -32}, {31, 0, 31}};
    for (const Case &c : cases) {
        EXPECT_EQ(deco::add_vector_difference(c.diff, c.prediction), c.vector)
            << c.diff << " + " << c.prediction;
    }
}

}  // namespace
