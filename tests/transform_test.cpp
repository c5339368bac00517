/*
 * Checks an 8x8 integer inverse transform and the kernels that clamp its result into picture
 * planes, each link resting on the one before. Hand-picked values and a shortcut-free model pin
 * down deco::exact_idct; that function then serves as the reference for the SIMD transforms and,
 * followed by store_clamped or add_clamped, for the fused one-, two- and four-block kernels.
 * Comparisons are bit for bit, including 16-bit wraparound, because a difference in one pixel
 * counts as a failure. The random generators have fixed seeds, so a reported trial number can be
 * replayed. The fixture tests share one opened player and its coefficient blocks.
 */
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/library.h"
#include "dsp/block_output.h"
#include "dsp/dispatch.h"
#include "dsp/exact_idct.h"
#include "platform/cpu_features.h"
#include "video/reconstruct.h"
#include "support/cpu_mask.h"
#include "support/library.h"
#include "support/stream_input.h"

namespace {

// Coefficients before the transform and pixels after it, in place, at index 8 * row + column. The
// zero initializer matters: tests set a few entries and count on the rest being zero, and Block{}
// doubles as the all-zero block that kernels must leave behind.
struct Block {
    std::int16_t v[64] = {};
};

// Takes pairs of index and value, leaves unnamed coefficients zero and returns the block after the
// transform. Values are narrowed to 16 bits before they are stored.
Block transformed(std::initializer_list<std::pair<int, int>> coefficients) {
    Block b;
    for (auto [index, value] : coefficients) b.v[index] = std::int16_t(value);
    deco::exact_idct(b.v);
    return b;
}

void expect_row(const Block &b, int row, const int (&expected)[8]) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(b.v[8 * row + c], expected[c]) << "row " << row << " column " << c;
}

// A lone first coefficient is scaled by 8 in the first pass and by (x + 32) >> 6 in the second. So
// 1024 gives 8192, then 8224 >> 6 = 128; 3 gives 56 >> 6 = 0 while 4 gives 64 >> 6 = 1; and -13
// gives -72 >> 6 = -2, since the shift rounds down.
TEST(IntegerTransform, DcOnlyBlocksAreFlat) {
    struct Case {
        int dc, pixel;
    };
    // The extremes pin the 16-bit store between the passes. 4095 becomes 32760, which still fits,
    // and ends as 512; 4096 becomes 32768, wraps to -32768 and ends as -512; -32768 becomes
    // -262144, whose low 16 bits are zero, so the block is flat zero.
    const Case cases[] = {{1024, 128}, {2032, 254}, {-13, -2}, {3, 0},     {4, 1},
                          {4095, 512}, {-4096, -512}, {4096, -512}, {0, 0}, {-32768, 0}};
    for (const Case &c : cases) {
        const Block b = transformed({{0, c.dc}});
        for (int i = 0; i < 64; ++i) EXPECT_EQ(b.v[i], c.pixel) << "dc " << c.dc << " index " << i;
    }
}

TEST(IntegerTransform, SingleBasisFunctions) {
    // For 100 at index 1 the first pass leaves 800 in column 1 of each row. The second computes
    // (22725 * 800 + 2^19) >> 20 = 17 at the left end and (-22725 * 800 + 2^19) >> 20 = -17 at the
    // right.
    const int ramp[8] = {17, 15, 10, 3, -3, -10, -15, -17};
    const Block across = transformed({{1, 100}});
    for (int r = 0; r < 8; ++r) expect_row(across, r, ramp);

    // The same weight one row down must give the same ramp vertically, although the rounding takes
    // another path: the first pass now yields 1110 at the top, and (1110 + 32) >> 6 = 17.
    const Block down = transformed({{8, 100}});
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) EXPECT_EQ(down.v[8 * r + c], ramp[r]);
    }

    // Index 9 is row 1, column 1, so both passes apply a ramp. Top left: the first pass gives
    // 1110, then (22725 * 1110 + 2^19) >> 20 = 24.
    const Block both = transformed({{9, 100}});
    expect_row(both, 0, {24, 20, 14, 5, -5, -14, -20, -24});
    expect_row(both, 1, {20, 17, 12, 4, -4, -12, -17, -20});
    expect_row(both, 7, {-24, -20, -14, -5, 5, 14, 20, 24});
}

TEST(IntegerTransform, MixedBlock) {
    // Adds up several terms around a level of 128: -120 makes rows rise from left to right, 60
    // makes the top brighter than the bottom. The 15 at index 63 lies in the last row and column,
    // so a shortcut that wrongly takes the lower or right part as empty shows up here.
    const Block b = transformed({{0, 1024}, {1, -120}, {8, 60}, {63, 15}});
    expect_row(b, 0, {118, 120, 127, 134, 143, 150, 156, 159});
    expect_row(b, 3, {109, 114, 115, 130, 131, 145, 146, 152});
    expect_row(b, 7, {97, 100, 105, 114, 121, 130, 135, 139});
}

// The transform without any shortcut, in the order the decoder defines it,
// for checking the shortcuts on random blocks.
void plain_line(std::int16_t *x, int step, int pass) {
    const std::uint32_t c1 = 22725, c2 = 21407, c3 = 19266, c5 = 12873, c6 = 8867, c7 = 4520;
    std::uint32_t u[8];
    for (int i = 0; i < 8; ++i) u[i] = std::uint32_t(std::int32_t(x[i * step]));
    const std::uint32_t r = pass == 1 ? 0 : 32;
    // The shift by 14 is a multiplication by 16384, the weight of u[0] and u[4]. Since r is added
    // before it, 32 turns into 2^19, half of the 2^20 that pass 2 divides by; pass 1 adds its own
    // half, 1024, at the end.
    const std::uint32_t e0 = (u[0] + u[4] + r) << 14, e1 = (u[0] - u[4] + r) << 14;
    const std::uint32_t f0 = c2 * u[2] + c6 * u[6], f1 = c6 * u[2] - c2 * u[6];
    const std::uint32_t a[4] = {e0 + f0, e1 + f1, e1 - f1, e0 - f0};
    const std::uint32_t b[4] = {c1 * u[1] + c3 * u[3] + c5 * u[5] + c7 * u[7],
                                c3 * u[1] - c7 * u[3] - c1 * u[5] - c5 * u[7],
                                c5 * u[1] - c1 * u[3] + c7 * u[5] + c3 * u[7],
                                c7 * u[1] - c5 * u[3] + c3 * u[5] - c1 * u[7]};
    // Outputs 0 to 3 are even part plus odd part, and 7 down to 4 are the same pairs subtracted,
    // so output 7 uses a[0] - b[0]. The signed cast must come before the right shift to keep the
    // sign, and the final narrowing wraps instead of clamping.
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t sum = i < 4 ? a[i] + b[i] : a[7 - i] - b[7 - i];
        const std::int32_t out = pass == 1 ? std::int32_t(sum + 1024) >> 11 : std::int32_t(sum) >> 20;
        x[i * step] = std::int16_t(out);
    }
}

TEST(IntegerTransform, ShortcutsMatchTheFullComputation) {
    std::mt19937 random(1234);
    for (int trial = 0; trial < 20000; ++trial) {
        Block in;
        // Sparse blocks hit the shortcuts; the range is chosen per trial so
        // that both small coefficients and wrapping sums occur.
        const int kind = trial % 4;
        // Kind 0 draws values from -8 to 7, kind 1 from -2048 to 2047, kinds 2 and 3 from the full
        // 16-bit range. Kind 2 also stays within the first row, and kind 3 makes up to 64 draws.
        const int count = 1 + int(random() % (kind == 3 ? 64 : 6));
        const int limit = kind == 0 ? 8 : (kind == 1 ? 2048 : 32768);
        // An index may be drawn twice; the later value replaces the earlier one, so count is an
        // upper bound on the nonzero coefficients.
        for (int i = 0; i < count; ++i) {
            const int index = kind == 2 ? int(random() % 8) : int(random() % 64);
            in.v[index] = std::int16_t(int(random() % (2 * limit)) - limit);
        }
        Block expected = in;
        // Columns go first, then rows. The order can't be swapped, because the two passes round
        // differently and the 16-bit store between them may wrap.
        for (int j = 0; j < 8; ++j) plain_line(expected.v + j, 8, 1);
        for (int i = 0; i < 8; ++i) plain_line(expected.v + 8 * i, 1, 2);
        Block actual = in;
        deco::exact_idct(actual.v);
        ASSERT_EQ(std::memcmp(actual.v, expected.v, sizeof actual.v), 0) << "trial " << trial;
    }
}

// The SIMD versions this processor runs: SSE2 alone, with AVX2 and with
// AVX-512, or NEON.
std::vector<int> simd_flag_sets() {
    const int all = deco::probe_cpu_flags();
    std::vector<int> sets = {all & ~(deco::kCpuAvx2 | deco::kCpuAvx512)};
    if (all & deco::kCpuAvx2) sets.push_back(all & ~deco::kCpuAvx512);
    if (all & deco::kCpuAvx512) sets.push_back(all);
    return sets;
}

// Labels a flag set for failure messages. The widest extension is tested first because a set with
// AVX-512 can carry the AVX2 flag as well; what matches none of the three tests is labelled sse2.
const char *simd_name(int flags) {
    if (flags & deco::kCpuAvx512) return "avx512";
    return flags & deco::kCpuAvx2 ? "avx2" : (flags & deco::kCpuNeon ? "neon" : "sse2");
}

// Compares one SIMD transform with exact_idct in three rounds: single coefficients at each
// position, blocks confined to a region, and unrestricted random blocks. A failed ASSERT returns
// from this helper only, so the calling test still goes on to the next flag set.
void expect_equal_to_plain(deco::ExactIdctFn simd) {
    for (int index = 0; index < 64; ++index) {
        // 4095 and 4096 sit on either side of the first pass's 16-bit wrap for a first
        // coefficient, and the two ends of the range stress the sums.
        for (int value : {-32768, -4096, -13, 4, 4095, 4096, 32767}) {
            Block expected;
            expected.v[index] = std::int16_t(value);
            Block actual = expected;
            deco::exact_idct(expected.v);
            simd(actual.v);
            ASSERT_EQ(std::memcmp(actual.v, expected.v, sizeof actual.v), 0) << index << " = " << value;
        }
    }
    // Blocks whose coefficients all lie in the first four rows, the first
    // four columns, or both, as most coded blocks do.
    std::mt19937 regions(5);
    for (int trial = 0; trial < 30000; ++trial) {
        // The remainder of trial by 3 picks the region: 0 is the top left 4x4, 1 the first four
        // columns over eight rows, 2 the first four rows over eight columns. The limit alternates
        // by parity, so each region meets both ranges.
        const int rows = trial % 3 == 1 ? 8 : 4, columns = trial % 3 == 2 ? 8 : 4;
        Block in;
        const int count = 1 + int(regions() % 12);
        const int limit = trial % 2 ? 32768 : 2048;
        for (int i = 0; i < count; ++i) {
            const int index = 8 * int(regions() % unsigned(rows)) + int(regions() % unsigned(columns));
            in.v[index] = std::int16_t(int(regions() % (2 * limit)) - limit);
        }
        Block expected = in;
        deco::exact_idct(expected.v);
        Block actual = in;
        simd(actual.v);
        ASSERT_EQ(std::memcmp(actual.v, expected.v, sizeof actual.v), 0) << "region trial " << trial;
    }
    std::mt19937 random(99);
    for (int trial = 0; trial < 50000; ++trial) {
        Block in;
        const int count = 1 + int(random() % (trial % 2 ? 64 : 8));
        const int limit = trial % 3 == 0 ? 32768 : (trial % 3 == 1 ? 4096 : 64);
        // The assignment evaluates its right side first, so the value is drawn before the index.
        // Changing the number or order of draws changes the later blocks for the same seed.
        for (int i = 0; i < count; ++i) in.v[random() % 64] = std::int16_t(int(random() % (2 * limit)) - limit);
        Block expected = in;
        deco::exact_idct(expected.v);
        Block actual = in;
        simd(actual.v);
        ASSERT_EQ(std::memcmp(actual.v, expected.v, sizeof actual.v), 0) << "trial " << trial;
    }
}

// Each SIMD transform against the plain one, on sparse and dense random
// blocks over the full 16-bit range.
TEST(IntegerTransform, SimdVersionMatchesThePlainOne) {
    for (const int flags : simd_flag_sets()) {
        SCOPED_TRACE(simd_name(flags));
        // A null result means there is no SIMD transform for this flag set, and the set is passed
        // over.
        const deco::ExactIdctFn simd = deco::exact_idct_simd(flags);
        if (simd) expect_equal_to_plain(simd);
    }
}

class ReconstructionTest : public deco_test::LibraryTest {
protected:
    void SetUp() override {
        player_ = deco_test::open_channel(352, 288);
        // Makes output written through targetStore land in the planes that currentStore points to;
        // some tests look at the picture through one and some through the other.
        player_->targetStore = player_->currentStore;
    }
    DecoPlayer *player_ = nullptr;
};

TEST_F(ReconstructionTest, StoreAndAddClampTo253) {
    struct Case {
        int inter, prediction, value, pixel;
    };
    // Store cases ignore the prediction and clamp the value to 0..253. Add cases clamp the sum:
    // 250 + 5 = 255 becomes 253 and 3 - 5 becomes 0. Even adding zero changes a pixel of 255 to
    // 253, so an add with an empty block is not a no-op.
    const Case cases[] = {
        {0, 9, 254, 253}, {0, 9, 255, 253}, {0, 9, 300, 253}, {0, 9, -1, 0},     {0, 9, 253, 253},
        {0, 9, 0, 0},     {1, 250, 5, 253}, {1, 3, -5, 0},    {1, 100, 152, 252}, {1, 255, 0, 253},
        {1, 200, 32767, 0},  // the 16-bit sum wraps to a negative value
    };
    for (const Case &c : cases) {
        // Only the first row gets a known prediction, and only that row is checked. The
        // coefficients are refilled for each case, so nothing carries over from the previous one.
        std::memset(player_->targetStore.y, c.prediction, 16);
        for (std::int16_t &v : player_->cursor.coefBlocks[0]) v = std::int16_t(c.value);
        if (c.inter) {
            deco::add_clamped(player_->cursor.coefBlocks[0], player_->targetStore.y, 352);
        } else {
            deco::store_clamped(player_->cursor.coefBlocks[0], player_->targetStore.y, 352);
        }
        EXPECT_EQ(player_->targetStore.y[0], c.pixel) << c.prediction << " + " << c.value;
        EXPECT_EQ(player_->targetStore.y[7], c.pixel);
    }
}

// Block k of the macroblock at (32, 16), alone, stored in an intra
// macroblock (whose other blocks are zero) and added in an inter one that
// codes only block k.
TEST_F(ReconstructionTest, BlocksLandAtTheirPlaces) {
    const int width = 352;
    struct Case {
        int k;
        std::uint8_t *plane;
        int stride, row, column;
    };
    const Case cases[] = {
        {0, player_->currentStore.y, width, 16, 32},     {1, player_->currentStore.y, width, 16, 40},
        {2, player_->currentStore.y, width, 24, 32},     {3, player_->currentStore.y, width, 24, 40},
        {4, player_->currentStore.u, width / 2, 8, 16}, {5, player_->currentStore.v, width / 2, 8, 16},
    };
    for (const Case &c : cases)
        for (const bool intra : {true, false}) {
            // One fill from y covers 352 * 288 * 3 / 2 = 152064 bytes, luma plus two quarter-size
            // chroma planes, so it relies on the planes lying back to back.
            std::memset(player_->currentStore.y, 0, std::size_t(width) * 288 * 3 / 2);
            // A DC of 100 and a ramp: the transformed block has distinct pixels.
            Block pixels;
            // 800 gives a level of 100, and the two ramps move it by about 7 and 16, so the pixels
            // stay roughly between 77 and 123. The clamp therefore never acts, and the raw
            // transform output can be compared with the picture directly.
            pixels.v[0] = 800;
            pixels.v[1] = -40;
            pixels.v[8] = -90;
            std::memcpy(player_->cursor.coefBlocks[c.k], pixels.v, sizeof pixels.v);
            deco::exact_idct(pixels.v);
            // The offsets address the macroblock in luma and at half the position in chroma. Block
            // k has pattern bit 5 - k, so block 0 is 32 and block 5 is 1. The coefficient blocks
            // are not reset between cases, so the intra check also depends on earlier calls having
            // left them zero.
            deco::reconstruct_blocks(player_, deco::g_library.kernels, 32 + 16 * width, 16 + 8 * (width / 2),
                                     1 << (5 - c.k), intra);
            const int planeRows = c.k < 4 ? 288 : 144;
            // Scans the whole plane, not just the block, so a stray write elsewhere in that plane
            // fails as well.
            for (int r = 0; r < planeRows; ++r) {
                for (int col = 0; col < c.stride; ++col) {
                    const bool inside = r >= c.row && r < c.row + 8 && col >= c.column && col < c.column + 8;
                    const int expected = inside ? pixels.v[8 * (r - c.row) + (col - c.column)] : 0;
                    ASSERT_EQ(c.plane[r * c.stride + col], expected)
                        << "block " << c.k << (intra ? " intra" : " inter") << " at " << r << "," << col;
                }
            }
        }
}

// A block of a first coefficient alone, filled: as transform_store_c
// stores it, for every level (the clamps at both ends included), with the
// block cleared.
TEST_F(ReconstructionTest, FlatStoreMatchesTheTransformOfTheFirstCoefficient) {
    const int stride = 37;
    std::uint8_t expected[8 * stride], got[8 * stride];
    // The counter is an int because a 16-bit one could never pass 32767 to end the loop. The sweep
    // crosses the upper clamp, where 2032 transforms to 254 and is stored as 253, and the wrap,
    // where 4096 comes out negative and is stored as 0.
    for (int level = -32768; level <= 32767; ++level) {
        Block reference, flat;
        reference.v[0] = std::int16_t(level);
        flat.v[0] = std::int16_t(level);
        // Both buffers start with the same filler, so comparing them whole also covers the 29
        // bytes of each line to the right of the block.
        std::memset(expected, 7, sizeof expected);
        std::memset(got, 7, sizeof got);
        deco::transform_store_c(reference.v, expected, stride);
        deco::store_flat(flat.v, got, stride);
        ASSERT_EQ(std::memcmp(expected, got, sizeof got), 0) << "level " << level;
        ASSERT_EQ(flat.v[0], 0) << "level " << level;
    }
}

// Intra macroblocks of every pattern: uncoded blocks hold their INTRADC
// alone and coded ones more coefficients; each block lands as the plain
// transform and store of its own coefficients.
TEST_F(ReconstructionTest, IntraBlocksOfEveryPattern) {
    const int width = 352;
    std::mt19937 random(61);
    std::uniform_int_distribution<int> dc(1, 254), position(1, 63), level(-300, 300), count(1, 4);
    for (int pattern = 0; pattern < 64; ++pattern) {
        Block blocks[6];
        for (int k = 0; k < 6; ++k) {
            // A multiple of 8 transforms to exactly the drawn level when it stands alone: 8 * 100
            // gives 100. The further positions start at 1, so they never overwrite this
            // coefficient.
            blocks[k].v[0] = std::int16_t(8 * dc(random));
            if (pattern & (1 << (5 - k))) {
                for (int n = count(random); n > 0; --n) blocks[k].v[position(random)] = std::int16_t(level(random));
            }
            std::memcpy(player_->cursor.coefBlocks[k], blocks[k].v, sizeof blocks[k].v);
        }
        deco::reconstruct_blocks(player_, deco::g_library.kernels, 32 + 16 * width, 16 + 8 * (width / 2), pattern,
                                 true);
        std::uint8_t *const y = player_->targetStore.y + 32 + 16 * width;
        std::uint8_t *const targets[6] = {y, y + 8, y + 8 * width, y + 8 * width + 8,
                                          player_->targetStore.u + 16 + 8 * (width / 2),
                                          player_->targetStore.v + 16 + 8 * (width / 2)};
        for (int k = 0; k < 6; ++k) {
            const int stride = k < 4 ? width : width / 2;
            std::uint8_t expected[8 * 8];
            // The expected pixels come from the local copy, which this call clears. The library's
            // copy was taken before, so the order of copying and transforming matters.
            deco::transform_store_c(blocks[k].v, expected, 8);
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    ASSERT_EQ(targets[k][r * stride + c], expected[8 * r + c])
                        << "pattern " << pattern << " block " << k << " at " << r << "," << c;
                }
            }
            for (int i = 0; i < 64; ++i) ASSERT_EQ(player_->cursor.coefBlocks[k][i], 0) << "block " << k;
        }
    }
}

// The fused transform and output, C and SIMD, against the plain steps, on
// blocks from one coefficient to dense and full range over random pixels, at an odd
// address and stride, each leaving its block all zero; also the table's
// choice for the run's CPU mask.
TEST_F(ReconstructionTest, FusedOutputMatchesTheReference) {
    struct Version {
        const char *name;
        deco::BlockOutputFn store, add;
    };
    // The table entry is run next to the C functions and the SIMD versions, so whatever the
    // library selected is checked for its results and not only for its identity. Flag sets with a
    // null store function add nothing.
    std::vector<Version> versions = {{"c", deco::transform_store_c, deco::transform_add_c},
                                     {"table", deco::g_library.kernels.transformStore, deco::g_library.kernels.transformAdd}};
    for (const int flags : simd_flag_sets()) {
        const deco::BlockOutputPair pair = deco::block_output_simd(flags);
        if (pair.store) versions.push_back({simd_name(flags), pair.store, pair.add});
    }
    const deco::BlockOutputPair simd = deco::block_output_simd(deco::probe_cpu_flags());
    std::mt19937 random(7);
    constexpr int kStride = 37;
    std::uint8_t pixels[8 * kStride + 1], expected[8 * kStride + 1];
    // Blocks of one coefficient (a quarter at the first, a quarter anywhere),
    // then random ones; and one coefficient at every position at the ends
    // of its range and of the decoder's, and an empty block.
    std::vector<Block> blocks;
    for (int trial = 0; trial < 20000; ++trial) {
        Block in;
        // Even trials hold a single coefficient, at index 0 when trial is a multiple of 4; odd
        // trials make 1 to 64 draws. The limit depends on trial modulo 3, so each of these shapes
        // meets all three ranges.
        const int count = trial % 4 == 0 || trial % 4 == 2 ? 1 : 1 + int(random() % (trial % 2 ? 64 : 6));
        const int limit = trial % 3 == 0 ? 32768 : (trial % 3 == 1 ? 2048 : 300);
        for (int i = 0; i < count; ++i) {
            const int index = trial % 4 == 0 ? 0 : int(random() % 64);
            in.v[index] = std::int16_t(int(random() % (2 * limit)) - limit);
        }
        blocks.push_back(in);
    }
    for (int index = 0; index < 64; ++index) {
        for (const int level : {-32768, -32767, -7967, -2048, -1, 1, 2, 2047, 7967, 32767}) {
            Block in;
            in.v[index] = std::int16_t(level);
            blocks.push_back(in);
        }
    }
    blocks.push_back(Block{});
    // Reference and candidate start from the same random pixels, and the full buffers are
    // compared, including the byte before the block and the gaps between its lines. A kernel that
    // writes too wide is caught that way.
    for (std::size_t trial = 0; trial < blocks.size(); ++trial) {
        const Block &in = blocks[trial];
        for (std::uint8_t &p : pixels) p = std::uint8_t(random());
        for (const int inter : {0, 1}) {
            Block reference = in;
            std::memcpy(expected, pixels, sizeof pixels);
            deco::exact_idct(reference.v);
            (inter ? deco::add_clamped : deco::store_clamped)(reference.v, expected + 1, kStride);
            for (const Version &v : versions) {
                Block block = in;
                std::uint8_t actual[sizeof pixels];
                std::memcpy(actual, pixels, sizeof pixels);
                (inter ? v.add : v.store)(block.v, actual + 1, kStride);
                ASSERT_EQ(std::memcmp(actual, expected, sizeof actual), 0) << v.name << " inter " << inter << " trial " << trial;
                ASSERT_EQ(std::memcmp(block.v, Block{}.v, sizeof block.v), 0) << v.name << " block, trial " << trial;
            }
        }
    }
    // With a mask of 0 the table must hold the C functions. Otherwise, if the probed flags offer a
    // SIMD pair, it must hold exactly that pair.
    if (deco_test::cpu_mask() == 0) {
        EXPECT_EQ(deco::g_library.kernels.transformStore, &deco::transform_store_c);
        EXPECT_EQ(deco::g_library.kernels.transformAdd, &deco::transform_add_c);
    } else if (simd.store) {
        EXPECT_EQ(deco::g_library.kernels.transformStore, simd.store);
        EXPECT_EQ(deco::g_library.kernels.transformAdd, simd.add);
    }
}

// The two-block kernels, C and SIMD, against the plain steps on each block,
// with the two blocks' densities drawn apart (one flat and one dense, both
// flat, both dense) and both clamps; each leaves both blocks all zero.
TEST_F(ReconstructionTest, PairOutputMatchesTheReferenceOnEachBlock) {
    struct Version {
        const char *name;
        deco::BlockPairOutputFn store, add;
    };
    std::vector<Version> versions = {
        {"c", deco::transform_store_pair_c, deco::transform_add_pair_c},
        {"table", deco::g_library.kernels.transformStorePair, deco::g_library.kernels.transformAddPair}};
    for (const int flags : simd_flag_sets()) {
        const deco::BlockPairOutput pair = deco::block_pair_output_simd(flags);
        if (pair.store) versions.push_back({simd_name(flags), pair.store, pair.add});
    }
    std::mt19937 random(11);
    constexpr int kStride = 41;
    // With a stride of 41 this is 331, so B starts at byte 332 while A ends at byte 295. The
    // outputs don't overlap, and the reference may write them one after the other.
    constexpr int kOffsetB = 8 * kStride + 3;  // B's pixels after A's, as a chroma pair's other plane
    std::uint8_t pixels[2 * 8 * kStride + 8], expected[sizeof pixels];
    // Here trial only selects the value range; the density comes from the generator. Passing trial
    // for A and trial / 3 for B makes nine consecutive trials cover the nine combinations of the
    // two ranges.
    const auto random_block = [&](Block &b, int trial) {
        const int kind = int(random() % 4);  // DC alone, one anywhere, a few, many
        const int count = kind <= 1 ? 1 : (kind == 2 ? 1 + int(random() % 6) : 1 + int(random() % 64));
        const int limit = trial % 3 == 0 ? 32768 : (trial % 3 == 1 ? 2048 : 300);
        for (int i = 0; i < count; ++i) {
            b.v[kind == 0 ? 0 : int(random() % 64)] = std::int16_t(int(random() % (2 * limit)) - limit);
        }
    };
    for (int trial = 0; trial < 20000; ++trial) {
        Block inA, inB;
        random_block(inA, trial);
        random_block(inB, trial / 3);
        for (std::uint8_t &p : pixels) p = std::uint8_t(random());
        for (const int inter : {0, 1}) {
            Block refA = inA, refB = inB;
            std::memcpy(expected, pixels, sizeof pixels);
            for (Block *b : {&refA, &refB}) deco::exact_idct(b->v);
            const auto output = inter ? deco::add_clamped : deco::store_clamped;
            output(refA.v, expected + 1, kStride);
            output(refB.v, expected + 1 + kOffsetB, kStride);
            for (const Version &v : versions) {
                Block a = inA, b = inB;
                std::uint8_t actual[sizeof pixels];
                std::memcpy(actual, pixels, sizeof pixels);
                (inter ? v.add : v.store)(a.v, b.v, actual + 1, actual + 1 + kOffsetB, kStride);
                ASSERT_EQ(std::memcmp(actual, expected, sizeof actual), 0) << v.name << " inter " << inter << " trial " << trial;
                ASSERT_EQ(std::memcmp(a.v, Block{}.v, sizeof a.v), 0) << v.name << " block A, trial " << trial;
                ASSERT_EQ(std::memcmp(b.v, Block{}.v, sizeof b.v), 0) << v.name << " block B, trial " << trial;
            }
        }
    }
}

// The four-block kernels, C and SIMD, against the plain steps on each of a
// macroblock's luma blocks, each block's density drawn apart, both clamps;
// each leaves all four blocks zero.
TEST_F(ReconstructionTest, QuadOutputMatchesTheReferenceOnEachBlock) {
    struct Version {
        const char *name;
        deco::BlockQuadOutputFn store, add;
    };
    std::vector<Version> versions = {
        {"c", deco::transform_store_quad_c, deco::transform_add_quad_c},
        {"table", deco::g_library.kernels.transformStoreQuad, deco::g_library.kernels.transformAddQuad}};
    for (const int flags : simd_flag_sets()) {
        const deco::BlockQuadOutput quad = deco::block_quad_output_simd(flags);
        if (quad.store) versions.push_back({simd_name(flags), quad.store, quad.add});
    }
    std::mt19937 random(12);
    constexpr int kStride = 37;
    std::uint8_t pixels[17 * kStride], expected[sizeof pixels];
    // Top left, top right, bottom left and bottom right of a 16x16 area, one byte in from the
    // start of the buffer. The last pixel is at 305 + 7 * 37 + 7 = 571, inside the 629 bytes.
    const int offsets[4] = {1, 9, 1 + 8 * kStride, 9 + 8 * kStride};
    for (int trial = 0; trial < 10000; ++trial) {
        Block in[4];
        for (int k = 0; k < 4; ++k) {
            const int kind = int(random() % 4);  // DC alone, one anywhere, a few, many
            const int count = kind <= 1 ? 1 : (kind == 2 ? 1 + int(random() % 6) : 1 + int(random() % 64));
            // Adding k shifts the range from block to block, so each group of four mixes all three
            // ranges.
            const int limit = (trial + k) % 3 == 0 ? 32768 : ((trial + k) % 3 == 1 ? 2048 : 300);
            for (int i = 0; i < count; ++i) {
                in[k].v[kind == 0 ? 0 : int(random() % 64)] = std::int16_t(int(random() % (2 * limit)) - limit);
            }
        }
        for (std::uint8_t &p : pixels) p = std::uint8_t(random());
        for (const int inter : {0, 1}) {
            std::memcpy(expected, pixels, sizeof pixels);
            for (int k = 0; k < 4; ++k) {
                Block reference = in[k];
                deco::exact_idct(reference.v);
                (inter ? deco::add_clamped : deco::store_clamped)(reference.v, expected + offsets[k], kStride);
            }
            for (const Version &v : versions) {
                // The kernel receives only a pointer to the first block and finds the others
                // behind it, so the four must be contiguous and in the same order as offsets.
                // Fresh copies are made for each version because a run clears them.
                std::int16_t blocks[4][64];
                for (int k = 0; k < 4; ++k) std::memcpy(blocks[k], in[k].v, sizeof blocks[k]);
                std::uint8_t actual[sizeof pixels];
                std::memcpy(actual, pixels, sizeof pixels);
                (inter ? v.add : v.store)(blocks[0], actual + 1, kStride);
                ASSERT_EQ(std::memcmp(actual, expected, sizeof actual), 0)
                    << v.name << " inter " << inter << " trial " << trial;
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(std::memcmp(blocks[k], Block{}.v, sizeof blocks[k]), 0) << v.name << " block " << k;
                }
            }
        }
    }
}

}  // namespace
