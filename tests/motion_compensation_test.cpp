// Motion-compensated prediction of whole macroblocks: where each area is read
// from, which interpolation it gets, and that nothing else of the target
// picture changes. Every case runs on the C references and on the SIMD kernels.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/cpu_mask.h"
#include "core/library.h"
#include "core/frame_store.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "video/motion_compensation.h"
#include "support/library.h"

namespace {

enum Plane { kY, kU, kV };
enum Interpolation { kFull = 0, kHorizontal = 1, kVertical = 2, kDiagonal = 3 };

// One predicted area: source and destination row and column in its plane.
struct Area {
    // Rows and columns count in this plane's own pixels, so a macroblock at luma (16, 16) has its
    // chroma areas at (8, 8).
    Plane plane;
    int srcRow, srcCol, dstRow, dstCol, size;
    Interpolation interpolation;
};

// Shared steps of the prediction tests: open a patterned channel, store vectors, build the
// expected target from the untouched buffers, run the predictor, then compare. The expected target
// has to be built before the predictor runs, because it starts as a copy of the target.
class Prediction : public deco_test::LibraryTest {
protected:
    // Tests switch the kernel table through the global CPU mask, so it is put back here even when
    // an assertion ends a test early.
    void TearDown() override {
        deco::set_cpu_mask(deco_test::cpu_mask());
        LibraryTest::TearDown();
    }

    // A channel whose reference holds a varied pattern over the whole frame
    // store and whose target holds another one.
    DecoPlayer *open_channel(int width, int height) {
        const int index = Deco_CreatePlayer(width, height, 25, 1, 0);
        EXPECT_GE(index, 0);
        if (index < 0) return nullptr;
        DecoPlayer *player = Deco_GetParam(index);
        // Has to come before the fill, which writes through targetStore.
        player->targetStore = player->currentStore;
        // Neighbouring reference bytes differ by about 158 modulo 256 (0, 158, 60, ...), so a read
        // that is off by one column gives different values. The unsigned casts make the products
        // wrap instead of overflowing a signed integer.
        for (std::int32_t i = 0; i < deco::kFrameStoreBytes; ++i) {
            player->referenceStore.y[i] = std::uint8_t((std::uint32_t(i) * 2654435761u) >> 24);
            player->targetStore.y[i] = std::uint8_t((std::uint32_t(i) * 40503u + 17) >> 8);
        }
        return player;
    }

    // Takes the macroblock's luma pixel position and a vector in half pixels. Slot 0 is the vector
    // of the whole macroblock, slots 1 to 4 those of its 8 x 8 blocks. The + 1 steps over the
    // table's border: x = 164 is macroblock column 10, stored at index 11.
    static void set_vector(DecoPlayer *player, int slot, int x, int y, int mvx, int mvy) {
        player->motionVectors[0][slot][y / 16 + 1][x / 16 + 1] = mvx;
        player->motionVectors[1][slot][y / 16 + 1][x / 16 + 1] = mvy;
    }

    // The target block as it must be after the prediction of these areas.
    static std::vector<std::uint8_t> expected_target(const DecoPlayer *player, const std::vector<Area> &areas) {
        const std::uint8_t *target = player->targetStore.y;
        // Copying the whole store first means that any byte outside the listed areas must keep its
        // old value.
        std::vector<std::uint8_t> expected(target, target + deco::kFrameStoreBytes);
        for (const Area &area : areas) {
            const std::uint8_t *ref = area.plane == kY   ? player->referenceStore.y
                                      : area.plane == kU ? player->referenceStore.u
                                                         : player->referenceStore.v;
            const std::uint8_t *dstPlane = area.plane == kY   ? player->targetStore.y
                                           : area.plane == kU ? player->targetStore.u
                                                              : player->targetStore.v;
            // Rows are packed without padding, so the stride is the plane's width: 180 for luma
            // and 90 for chroma in a picture 180 wide.
            const std::ptrdiff_t s = area.plane == kY ? player->width : player->width / 2;
            for (int r = 0; r < area.size; ++r)
                for (int c = 0; c < area.size; ++c) {
                    // Addressing is linear, so an area that crosses the right edge goes on in the
                    // next row. At width 180, column 165 + 15 is column 0 of the row below.
                    const std::uint8_t *a = ref + (area.srcRow + r) * s + area.srcCol + c;
                    int value = a[0];
                    if (area.interpolation == kHorizontal) value = (a[0] + a[1] + 1) >> 1;
                    if (area.interpolation == kVertical) value = (a[0] + a[s] + 1) >> 1;
                    if (area.interpolation == kDiagonal) value = (a[0] + a[1] + a[s] + a[s + 1] + 2) >> 2;
                    // Turns a position within the plane into an offset from the start of the
                    // store, since expected covers all three planes in one vector.
                    expected[(dstPlane - target) + (area.dstRow + r) * s + area.dstCol + c] = std::uint8_t(value);
                }
        }
        return expected;
    }

    // Compares the whole target block and names the first differing byte.
    static void expect_target(const DecoPlayer *player, const std::vector<std::uint8_t> &expected) {
        const std::uint8_t *target = player->targetStore.y;
        const std::ptrdiff_t u = player->targetStore.u - target, v = player->targetStore.v - target;
        for (std::ptrdiff_t i = 0; i < deco::kFrameStoreBytes; ++i) {
            if (target[i] == expected[i]) continue;
            // Relies on the planes lying in the order Y, U, V. Bytes after the V picture are
            // compared too and are reported as V.
            const char *plane = i < u ? "Y" : i < v ? "U" : "V";
            const std::ptrdiff_t s = i < u ? player->width : player->width / 2;
            const std::ptrdiff_t at = i - (i < u ? 0 : i < v ? u : v);
            // FAIL returns from this helper only, so the calling test still deletes its player and
            // goes on to the next case.
            FAIL() << plane << " row " << at / s << " column " << at % s << ": " << int(target[i])
                   << ", expected " << int(expected[i]);
        }
    }
};

struct MacroblockCase {
    const char *name;
    // Position in luma pixels, vector in half pixels. The fields after these are the absolute
    // source positions expected in each plane.
    int width, height, x, y, mvx, mvy;
    int lumaRow, lumaCol;
    Interpolation luma;
    int chromaRow, chromaCol;
    Interpolation chroma;
};

// A luma vector is halved rounding down, and an odd component selects interpolation: 3 is one
// pixel plus a half. A negative offset from the plane start is negated as a whole: row -4, column
// 35 at width 176 is -669, and 669 is row 3, column 141. Chroma halves the vector again but keeps
// an odd bit, so 3 becomes 1 and -3 becomes -1, in chroma half pixels. Luma and chroma fall back
// separately: past row 576 luma stays at its own position while chroma still moves.
const MacroblockCase kMacroblockCases[] = {
    {"zero vector", 176, 144, 16, 16, 0, 0, 16, 16, kFull, 8, 8, kFull},
    {"half right, one up", 176, 144, 16, 16, 3, -2, 15, 17, kHorizontal, 7, 8, kDiagonal},
    {"left of column 0 mirrored", 176, 144, 0, 0, -3, 0, 0, 2, kHorizontal, 0, 1, kHorizontal},
    {"above row 0 mirrored", 176, 144, 32, 0, 7, -7, 3, 141, kDiagonal, 1, 71, kDiagonal},
    {"up and left of the corner", 176, 144, 0, 0, -2, -2, 1, 1, kFull, 1, 1, kDiagonal},
    {"last column of a picture 180 wide", 180, 144, 164, 16, 2, 2, 17, 165, kFull, 8, 82, kDiagonal},
    {"luma past row 576 falls back", 352, 1152, 0, 576, 4, 4, 576, 0, kFull, 289, 1, kFull},
    {"luma just above row 576", 352, 1152, 0, 560, 0, 31, 575, 0, kVertical, 287, 0, kVertical},
    // A vector far outside the decoder's range must not read past the frame
    // store (the row-576 rule alone would allow it at this width).
    {"vector beyond the frame store", 1408, 288, 0, 0, 0, 1000, 0, 0, kFull, 0, 0, kFull},
};

TEST_F(Prediction, MacroblockReadsFromTheMovedPosition) {
    for (const MacroblockCase &mc : kMacroblockCases)
        for (bool reference : {true, false}) {
            SCOPED_TRACE(std::string(mc.name) + (reference ? ", C references" : ", SIMD kernels"));
            // Mask 0 selects the C references. It must be set before g_library.kernels is passed
            // on below.
            deco::set_cpu_mask(reference ? 0 : deco_test::cpu_mask());
            DecoPlayer *player = open_channel(mc.width, mc.height);
            ASSERT_NE(player, nullptr);
            set_vector(player, 0, mc.x, mc.y, mc.mvx, mc.mvy);
            // Decoy vectors: using a block's vector in place of slot 0 would move the source area
            // and fail the comparison.
            for (int slot = 1; slot <= 4; ++slot) set_vector(player, slot, mc.x, mc.y, 9, -9);
            const int cx = mc.x / 2, cy = mc.y / 2;
            const std::vector<std::uint8_t> expected = expected_target(
                player, {{kY, mc.lumaRow, mc.lumaCol, mc.y, mc.x, 16, mc.luma},
                         {kU, mc.chromaRow, mc.chromaCol, cy, cx, 8, mc.chroma},
                         {kV, mc.chromaRow, mc.chromaCol, cy, cx, 8, mc.chroma}});
            deco::predict_macroblock(player, deco::g_library.kernels, deco::prediction_limits(player), mc.x, mc.y);
            expect_target(player, expected);
            Deco_DeletePlayer(player->slot);
        }
}

// The four vectors and luma areas run top left, top right, bottom left, bottom right. Chroma has a
// single position, as both planes share one vector derived from the sums of the four.
struct FourVectorCase {
    const char *name;
    int x, y;
    int vectors[4][2];
    Area luma[4];
    int chromaRow, chromaCol;
    Interpolation chroma;
};

// Sums 2 and -4 give chroma (0, -1); 17 and -30 give (2, -4); 13 and 19 give
// (1, 3); -6 and -6 give (-1, -1).
const FourVectorCase kFourVectorCases[] = {
    {"one interpolation per block",
     16, 16, {{2, 0}, {1, 0}, {0, -3}, {-1, -1}},
     {{kY, 16, 17, 16, 16, 8, kFull}, {kY, 16, 24, 16, 24, 8, kHorizontal},
      {kY, 22, 16, 24, 16, 8, kVertical}, {kY, 23, 23, 24, 24, 8, kDiagonal}},
     7, 8, kVertical},
    {"sums beyond one table turn",
     16, 16, {{5, -8}, {4, -8}, {4, -7}, {4, -7}},
     {{kY, 12, 18, 16, 16, 8, kHorizontal}, {kY, 12, 26, 16, 24, 8, kFull},
      {kY, 20, 18, 24, 16, 8, kVertical}, {kY, 20, 26, 24, 24, 8, kVertical}},
     6, 9, kFull},
    {"sums at the table's half-pixel ends",
     16, 16, {{4, 5}, {4, 5}, {4, 5}, {1, 4}},
     {{kY, 18, 18, 16, 16, 8, kVertical}, {kY, 18, 26, 16, 24, 8, kVertical},
      {kY, 26, 18, 24, 16, 8, kVertical}, {kY, 26, 24, 24, 24, 8, kHorizontal}},
     9, 8, kDiagonal},
    {"negative offsets mirrored",
     0, 0, {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},
     {{kY, 3, 3, 0, 0, 8, kFull}, {kY, 0, 8, 0, 8, 8, kFull},
      {kY, 8, 0, 8, 0, 8, kFull}, {kY, 8, 8, 8, 8, 8, kFull}},
     1, 1, kDiagonal},
};

// Runs each case with both kernel sets, like the single-vector test, but expects six areas: four
// luma blocks, each moved by its own vector, and one 8 x 8 block in each chroma plane.
TEST_F(Prediction, FourVectorMacroblockIsPredictedBlockWise) {
    for (const FourVectorCase &fc : kFourVectorCases)
        for (bool reference : {true, false}) {
            SCOPED_TRACE(std::string(fc.name) + (reference ? ", C references" : ", SIMD kernels"));
            deco::set_cpu_mask(reference ? 0 : deco_test::cpu_mask());
            DecoPlayer *player = open_channel(176, 144);
            ASSERT_NE(player, nullptr);
            set_vector(player, 0, fc.x, fc.y, 9, -9);  // not used by this type
            // Block k is stored in slot k + 1, all four under the same macroblock position. The
            // block's own offset of 8 pixels shows only in the expected areas: vector (1, 0) on
            // the top right block at column 24 reads from column 24 with horizontal interpolation.
            for (int k = 0; k < 4; ++k) set_vector(player, k + 1, fc.x, fc.y, fc.vectors[k][0], fc.vectors[k][1]);
            std::vector<Area> areas(fc.luma, fc.luma + 4);
            areas.push_back({kU, fc.chromaRow, fc.chromaCol, fc.y / 2, fc.x / 2, 8, fc.chroma});
            areas.push_back({kV, fc.chromaRow, fc.chromaCol, fc.y / 2, fc.x / 2, 8, fc.chroma});
            const std::vector<std::uint8_t> expected = expected_target(player, areas);
            deco::predict_macroblock_4v(player, deco::g_library.kernels, deco::prediction_limits(player), fc.x, fc.y);
            expect_target(player, expected);
            Deco_DeletePlayer(player->slot);
        }
}

}  // namespace
