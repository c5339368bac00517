// Streams of an intra picture and inter pictures decoded end to end through
// Deco_PutStreamData, against pictures worked out here from the stream's
// contents: the intra picture's flat blocks, the half-pel averages, the
// chroma vectors, the residual DC and the clamp to 0..253.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "support/cpu_mask.h"
#include "core/library.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "format/unit_format.h"
#include "video/same_pixels.h"
#include "support/library.h"
#include "support/picture_units.h"

namespace {

using deco_test::BitWriter;

constexpr int kQuantiser = 7;

// MVD code words indexed by the difference modulo 64.
constexpr std::string_view kMvdCodes[64] = {
    "1", "010", "0010", "00010", "0000110", "00001010", "00001000", "00000110",
    "0000010110", "0000010100", "0000010010", "00000100010", "00000100000", "00000011110",
    "00000011100", "00000011010", "00000011000", "00000010110", "00000010100", "00000010010",
    "00000010000", "00000001110", "00000001100", "00000001010", "00000001000", "000000001110",
    "000000001100", "000000001010", "000000001000", "000000000110", "000000000100",
    "0000000000110", "0000000000101", "0000000000111", "000000000101", "000000000111",
    "000000001001", "000000001011", "000000001101", "000000001111", "00000001001",
    "00000001011", "00000001101", "00000001111", "00000010001", "00000010011", "00000010101",
    "00000010111", "00000011001", "00000011011", "00000011101", "00000011111", "00000100001",
    "00000100011", "0000010011", "0000010101", "0000010111", "00000111", "00001001", "00001011",
    "0000111", "00011", "0011", "011"};

// CBPY code words indexed by the intra pattern Y1 Y2 Y3 Y4 (Y1 the high bit).
constexpr std::string_view kCbpyCodes[16] = {"0011", "00101", "00100", "1001", "00011", "0111",
                                              "000010", "1011", "00010", "000011", "0101", "1010",
                                              "0100", "1000", "0110", "11"};

// MCBPC of inter pictures indexed by CBPC (Cb Cr).
constexpr std::string_view kInterMcbpc[4] = {"1", "0011", "0010", "000101"};
constexpr std::string_view kInter4vMcbpc[4] = {"010", "0000101", "0000100", "00000101"};

enum class Kind { Skip, Inter, Inter4V, Intra };

struct Macroblock {
    Kind kind = Kind::Skip;
    int mv[4][2] = {};     // Inter: mv[0]; Inter4V: the vectors of Y1..Y4
    int levels[6] = {};    // a residual DC level per block, 0 = block not coded
    std::uint8_t dc[6] = {};  // Intra: the INTRADC of each block
};

struct Picture {
    bool inter = false;
    std::vector<Macroblock> macroblocks;  // raster order
};

struct Geometry {
    int width, height, mbCols, mbRows, chromaWidth;
    std::size_t ySize, uBase, vBase, total;
    std::size_t storeBytes;  // the planes and what a prediction may read behind V
};

Geometry geometry(int width, int height) {
    Geometry g{width, height, width / 16, height / 16, width / 2, 0, 0, 0, 0, 0};
    g.ySize = std::size_t(width) * height;
    g.uBase = g.ySize;
    g.vBase = g.ySize + g.ySize / 4;
    g.total = g.ySize * 3 / 2;
    g.storeBytes = g.total + std::size_t(8 * g.chromaWidth + 16);
    return g;
}

// Where the decoder puts macroblock column q: 16 q, the last one at W - 16.
int macroblock_x(const Geometry &g, int column) {
    return column == g.mbCols - 1 ? g.width - 16 : 16 * column;
}

// ---- Writing the stream -------------------------------------------------

// Vectors of the picture being written, for the differences: type and the
// five slots per macroblock, as the neighbours' candidates need them.
struct VectorCell {
    int type = 3;
    int v[5][2] = {};
};

class VectorGrid {
public:
    explicit VectorGrid(const Geometry &g) : g_(g), cells_(std::size_t(g.mbCols * g.mbRows)) {}
    VectorCell &at(int row, int column) { return cells_[std::size_t(row * g_.mbCols + column)]; }
    // Component c of the candidate at (row, column): slot4v if that cell is
    // INTER4V, else slot 0; 999 above the picture, 0 left or right of it.
    int candidate(int row, int column, int slot4v, int c) {
        if (column < 0 || column >= g_.mbCols) return 0;
        if (row < 0) return 999;
        const VectorCell &cell = at(row, column);
        return cell.v[cell.type == 2 ? slot4v : 0][c];
    }
    int predict(int row, int column, int slot, int c) {
        const VectorCell &self = at(row, column);
        int mv1 = 0, mv2 = 0, mv3 = 0;
        switch (slot) {
        case 0:
        case 1:
            mv1 = candidate(row, column - 1, 2, c);
            mv2 = candidate(row - 1, column, 3, c);
            mv3 = candidate(row - 1, column + 1, 3, c);
            break;
        case 2:
            mv1 = self.v[1][c];
            mv2 = candidate(row - 1, column, 4, c);
            mv3 = candidate(row - 1, column + 1, 3, c);
            break;
        case 3:
            mv1 = candidate(row, column - 1, 4, c);
            mv2 = self.v[1][c];
            mv3 = self.v[2][c];
            break;
        default:
            mv1 = self.v[3][c];
            mv2 = self.v[1][c];
            mv3 = self.v[2][c];
            break;
        }
        if (mv2 == 999) mv2 = mv3 = mv1;
        const int high = std::max(mv1, std::max(mv2, mv3));
        const int low = std::min(mv1, std::min(mv2, mv3));
        return mv1 + mv2 + mv3 - high - low;
    }

private:
    Geometry g_;
    std::vector<VectorCell> cells_;
};

void write_vector(BitWriter &w, VectorGrid &grid, int row, int column, int slot, const int (&mv)[2]) {
    const int dx = mv[0] - grid.predict(row, column, slot, 0);
    const int dy = mv[1] - grid.predict(row, column, slot, 1);
    w.code(kMvdCodes[dx & 63]).code(kMvdCodes[dy & 63]);
    grid.at(row, column).v[slot][0] = mv[0];
    grid.at(row, column).v[slot][1] = mv[1];
}

// One coded inter block: ESCAPE, LAST 1, RUN 0 and the level as 8 bits.
void write_dc_residual(BitWriter &w, int level) {
    w.code("0000011").code("1").bits(0, 6).bits(std::uint32_t(level) & 0xFF, 8);
}

std::vector<std::uint8_t> write_unit(const Geometry &g, const Picture &picture) {
    deco_test::PictureHeader header;
    header.inter = picture.inter ? 1 : 0;
    header.quantiser = kQuantiser;
    BitWriter w;
    deco_test::write_picture_start(w, header);
    VectorGrid grid(g);
    for (int n = 0; n < g.mbCols * g.mbRows; ++n) {
        const int row = n / g.mbCols, column = n % g.mbCols;
        const Macroblock &mb = picture.macroblocks[std::size_t(n)];
        VectorCell &cell = grid.at(row, column);
        int luma = 0;
        for (int k = 0; k < 4; ++k) luma |= (mb.levels[k] != 0) << (3 - k);
        const int cbpc = (mb.levels[4] != 0) << 1 | (mb.levels[5] != 0);
        switch (mb.kind) {
        case Kind::Skip:
            w.code("1");
            cell = {0, {}};
            break;
        case Kind::Intra:
            if (picture.inter) w.code("0").code("00011");
            else w.code("1");
            w.code(kCbpyCodes[0]);
            for (std::uint8_t d : mb.dc) w.byte(d);
            cell = {3, {}};
            break;
        case Kind::Inter:
            w.code("0").code(kInterMcbpc[cbpc]).code(kCbpyCodes[luma ^ 15]);
            cell.type = 0;
            write_vector(w, grid, row, column, 0, mb.mv[0]);
            break;
        case Kind::Inter4V:
            w.code("0").code(kInter4vMcbpc[cbpc]).code(kCbpyCodes[luma ^ 15]);
            cell.type = 2;
            for (int s = 1; s <= 4; ++s) write_vector(w, grid, row, column, s, mb.mv[s - 1]);
            break;
        }
        if (mb.kind == Kind::Inter || mb.kind == Kind::Inter4V) {
            for (int level : mb.levels) {
                if (level != 0) write_dc_residual(w, level);
            }
        }
    }
    deco_test::write_silent_trailer(w);
    return w.bytes();
}

// ---- Working out the pictures -------------------------------------------

std::uint8_t clamp_pixel(int value) { return std::uint8_t(value < 0 ? 0 : value > 253 ? 253 : value); }

// Copies or interpolates a width x rows area from the reference plane at
// base + |off| into the picture at base + dest, both with the given stride.
void predict_area(const Geometry &g, const std::vector<std::uint8_t> &ref, std::vector<std::uint8_t> &out,
                  std::size_t base, int stride, int dest, int off, int halfX, int halfY, int width, int rows) {
    if (off < 0) off = -off;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < width; ++c) {
            const std::size_t a = base + std::size_t(off + r * stride + c);
            const std::size_t last = a + std::size_t(halfY * stride + halfX);
            if (last >= g.storeBytes) {
                ADD_FAILURE() << "a prediction reads beyond the frame store's known bytes";
                return;
            }
            int value = ref[a];
            if (halfX && halfY) value = (ref[a] + ref[a + 1] + ref[a + stride] + ref[a + stride + 1] + 2) >> 2;
            else if (halfX) value = (ref[a] + ref[a + 1] + 1) >> 1;
            else if (halfY) value = (ref[a] + ref[a + stride] + 1) >> 1;
            out[base + std::size_t(dest + r * stride + c)] = std::uint8_t(value);
        }
    }
}

// The chroma vector of one luma vector: halved, quarter positions moved to
// the half position.
int chroma_component(int v) { return (v >> 1) | ((v & 3) != 0); }

// The chroma vector of four block vectors, from the sum of their components.
int chroma_component_4v(int sum) {
    static const int table[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const int magnitude = std::abs(sum);
    const int c = table[magnitude % 16] + 2 * (magnitude / 16);
    return sum < 0 ? -c : c;
}

void predict_chroma(const Geometry &g, const std::vector<std::uint8_t> &ref, std::vector<std::uint8_t> &out,
                    int x, int y, int hx, int hy) {
    const int c = g.chromaWidth;
    const int dest = (x >> 1) + (y >> 1) * c;
    const int off = (x >> 1) + (hx >> 1) + ((y >> 1) + (hy >> 1)) * c;
    predict_area(g, ref, out, g.uBase, c, dest, off, hx & 1, hy & 1, 8, 8);
    predict_area(g, ref, out, g.vBase, c, dest, off, hx & 1, hy & 1, 8, 8);
}

// Block k's plane, stride and offset within the macroblock at (x, y).
struct BlockPlace {
    std::size_t base;
    int stride, offset;
};

BlockPlace block_place(const Geometry &g, int k, int x, int y) {
    if (k < 4) return {0, g.width, x + 8 * (k & 1) + (y + 8 * (k >> 1)) * g.width};
    return {k == 4 ? g.uBase : g.vBase, g.chromaWidth, (x >> 1) + (y >> 1) * g.chromaWidth};
}

// A DC-only block of level L at QP 7 (odd): coefficient D = +-7 (2|L| + 1),
// which the transform turns into (8 D + 32) >> 6 at every pixel.
int residual_of_level(int level) {
    const int d = kQuantiser * (2 * std::abs(level) + 1) * (level < 0 ? -1 : 1);
    return (8 * d + 32) >> 6;
}

// The picture decoded from `picture` into a store that held `target`,
// predicting from `ref`.
std::vector<std::uint8_t> expected_picture(const Geometry &g, const Picture &picture,
                                           const std::vector<std::uint8_t> &ref,
                                           std::vector<std::uint8_t> target) {
    for (int n = 0; n < g.mbCols * g.mbRows; ++n) {
        const Macroblock &mb = picture.macroblocks[std::size_t(n)];
        const int x = macroblock_x(g, n % g.mbCols), y = 16 * (n / g.mbCols);
        const int w = g.width;
        switch (mb.kind) {
        case Kind::Intra:
            for (int k = 0; k < 6; ++k) {
                const BlockPlace place = block_place(g, k, x, y);
                for (int r = 0; r < 8; ++r) {
                    for (int c = 0; c < 8; ++c) target[place.base + std::size_t(place.offset + r * place.stride + c)] = mb.dc[k];
                }
            }
            continue;
        case Kind::Skip:
            predict_area(g, ref, target, 0, w, x + y * w, x + y * w, 0, 0, 16, 16);
            predict_chroma(g, ref, target, x, y, 0, 0);
            continue;
        case Kind::Inter: {
            const int mvx = mb.mv[0][0], mvy = mb.mv[0][1];
            predict_area(g, ref, target, 0, w, x + y * w, x + (mvx >> 1) + (y + (mvy >> 1)) * w, mvx & 1, mvy & 1, 16, 16);
            predict_chroma(g, ref, target, x, y, chroma_component(mvx), chroma_component(mvy));
            break;
        }
        case Kind::Inter4V: {
            int sum[2] = {0, 0};
            for (int k = 0; k < 4; ++k) {
                const int mvx = mb.mv[k][0], mvy = mb.mv[k][1];
                const int bx = x + 8 * (k & 1), by = y + 8 * (k >> 1);
                predict_area(g, ref, target, 0, w, bx + by * w, bx + (mvx >> 1) + (by + (mvy >> 1)) * w, mvx & 1, mvy & 1, 8, 8);
                sum[0] += mvx;
                sum[1] += mvy;
            }
            predict_chroma(g, ref, target, x, y, chroma_component_4v(sum[0]), chroma_component_4v(sum[1]));
            break;
        }
        }
        for (int k = 0; k < 6; ++k) {
            if (mb.levels[k] == 0) continue;
            const BlockPlace place = block_place(g, k, x, y);
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    std::uint8_t &p = target[place.base + std::size_t(place.offset + r * place.stride + c)];
                    p = clamp_pixel(p + residual_of_level(mb.levels[k]));
                }
            }
        }
    }
    return target;
}

// ---- Streams --------------------------------------------------------------

// An intra picture of flat blocks, each with a value of its own.
Picture intra_picture(const Geometry &g) {
    Picture picture;
    for (int n = 0; n < g.mbCols * g.mbRows; ++n) {
        Macroblock mb;
        mb.kind = Kind::Intra;
        for (int k = 0; k < 6; ++k) mb.dc[k] = std::uint8_t(20 + (n * 37 + k * 23) % 230);
        picture.macroblocks.push_back(mb);
    }
    return picture;
}

// The next of a reproducible sequence of numbers 0 .. range - 1.
int next_below(std::uint32_t &seed, int range) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % std::uint32_t(range));
}

// A reproducible mix of every kind of macroblock, vectors over the whole
// range and residuals that reach both ends of the clamp.
Picture mixed_inter_picture(const Geometry &g, std::uint32_t seed) {
    auto next = [&seed](int range) { return next_below(seed, range); };
    Picture picture;
    picture.inter = true;
    for (int n = 0; n < g.mbCols * g.mbRows; ++n) {
        Macroblock mb;
        const int kind = next(8);
        mb.kind = kind == 0 ? Kind::Skip : kind == 1 ? Kind::Intra : kind < 5 ? Kind::Inter : Kind::Inter4V;
        for (auto &v : mb.mv) {
            for (int &component : v) component = next(64) - 32;
        }
        for (int &level : mb.levels) {
            const int pick = next(6);
            level = pick < 3 ? 0 : pick == 3 ? next(8) + 1 : pick == 4 ? next(80) + 40 : -(next(80) + 40);
        }
        for (std::uint8_t &d : mb.dc) d = std::uint8_t(1 + next(253));
        picture.macroblocks.push_back(mb);
    }
    return picture;
}

Macroblock inter_mb(int mvx, int mvy) {
    Macroblock mb;
    mb.kind = Kind::Inter;
    mb.mv[0][0] = mvx;
    mb.mv[0][1] = mvy;
    return mb;
}

Macroblock inter4v_mb(std::initializer_list<std::pair<int, int>> vectors) {
    Macroblock mb;
    mb.kind = Kind::Inter4V;
    int k = 0;
    for (auto [vx, vy] : vectors) {
        mb.mv[k][0] = vx;
        mb.mv[k][1] = vy;
        ++k;
    }
    return mb;
}

// 64 x 48: each macroblock shows one named case.
Picture chosen_inter_picture() {
    Picture picture;
    picture.inter = true;
    auto &m = picture.macroblocks;
    m.push_back(inter_mb(-2, -2));   // above and left of the picture: read from offset W + 1
    m.push_back(inter_mb(3, 0));     // horizontal half-pel, to the right
    m.back().levels[0] = 5;
    m.push_back(Macroblock{});       // skipped
    m.push_back(inter_mb(-5, 1));    // both half-pel, Cr coded
    m.back().levels[5] = -3;
    m.push_back(inter4v_mb({{1, 0}, {0, -3}, {-4, 2}, {2, 2}}));
    m.push_back(inter_mb(0, -7));    // vertical half-pel, upwards; Y4 clamps at 253
    m.back().levels[3] = 100;
    m.push_back(inter_mb(4, 6));     // full-pel, right and down
    m.push_back(inter4v_mb({{5, -3}, {7, 1}, {-1, -6}, {3, 4}}));  // chroma sums 14 and -4
    m.back().levels[4] = 2;
    m.push_back(Macroblock{});
    m.push_back(inter_mb(-1, -1));   // diagonal half-pel, up and left; Y1 clamps at 0
    m.back().levels[0] = -100;
    Macroblock intra;
    intra.kind = Kind::Intra;
    for (int k = 0; k < 6; ++k) intra.dc[k] = std::uint8_t(200 + k);
    m.push_back(intra);
    m.push_back(inter_mb(-31, -32)); // the far end of the range, up and left
    return picture;
}

// A still scene: mostly macroblocks copied unchanged (not coded, or coded
// with a zero vector and no blocks), a few with vectors or residuals, some
// with a residual over the zero vector.
Picture still_picture(const Geometry &g, std::uint32_t seed) {
    auto next = [&seed](int range) { return next_below(seed, range); };
    Picture picture;
    picture.inter = true;
    for (int n = 0; n < g.mbCols * g.mbRows; ++n) {
        const int kind = next(10);
        Macroblock mb = kind < 6 ? Macroblock{} : kind < 8 ? inter_mb(0, 0) : inter_mb(next(9) - 4, next(9) - 4);
        if (kind == 9 || (kind == 7 && next(2) == 0)) mb.levels[next(6)] = next(30) - 15;
        picture.macroblocks.push_back(mb);
    }
    return picture;
}

class InterStream : public deco_test::LibraryTest {
protected:
    void TearDown() override {
        deco::set_cpu_mask(deco_test::cpu_mask());
        LibraryTest::TearDown();
    }
    // Decodes the pictures on a fresh channel and checks each against the
    // worked-out picture; returns the decoded pictures.
    std::vector<std::vector<std::uint8_t>> run(const Geometry &g, const std::vector<Picture> &pictures,
                                               bool reference) {
        deco::set_cpu_mask(reference ? 0 : deco_test::cpu_mask());
        const int index = Deco_CreatePlayer(g.width, g.height, 25, 4, 1);
        EXPECT_GE(index, 0);
        if (index < 0) return {};
        DecoPlayer *p = Deco_GetParam(index);
        // Columns that no macroblock covers keep what the stores held, and
        // predictions near the bottom read bytes behind the V plane.
        std::memset(p->currentStore.y, 9, g.storeBytes);
        std::memset(p->referenceStore.y, 9, g.storeBytes);
        std::vector<std::uint8_t> beforeLast(g.storeBytes, 9), last(g.storeBytes, 9);
        std::vector<std::vector<std::uint8_t>> decoded;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::vector<std::uint8_t> unit = write_unit(g, pictures[i]);
            EXPECT_EQ(Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size())), 0);
            EXPECT_EQ(p->ringWrite, std::int32_t(i + 1) % 4) << "picture " << i << " was dropped";
            decoded.emplace_back(p->currentStore.y, p->currentStore.y + g.total);
            std::vector<std::uint8_t> expected = expected_picture(g, pictures[i], last, beforeLast);
            expect_same(g, decoded.back(), expected, i, reference);
            beforeLast = std::move(last);
            last = std::move(expected);
        }
        Deco_DeletePlayer(index);
        return decoded;
    }
    static void expect_same(const Geometry &g, const std::vector<std::uint8_t> &decoded,
                            const std::vector<std::uint8_t> &expected, std::size_t picture, bool reference) {
        for (std::size_t i = 0; i < g.total; ++i) {
            if (decoded[i] == expected[i]) continue;
            const char *plane = i < g.uBase ? "Y" : i < g.vBase ? "U" : "V";
            const std::size_t at = i < g.uBase ? i : i < g.vBase ? i - g.uBase : i - g.vBase;
            const int stride = i < g.uBase ? g.width : g.chromaWidth;
            ADD_FAILURE() << "picture " << picture << (reference ? " (reference kernels)" : "") << ": " << plane
                          << " column " << at % std::size_t(stride) << " row " << at / std::size_t(stride)
                          << " is " << int(decoded[i]) << ", expected " << int(expected[i]);
            return;
        }
    }
    void run_both(const Geometry &g, const std::vector<Picture> &pictures) {
        const auto withReference = run(g, pictures, true);
        const auto withBest = run(g, pictures, false);
        EXPECT_EQ(withReference, withBest);
    }
};

// Two channels decode the same units; before each unit the second forgets
// which macroblocks its target already holds, so it copies every one. Both
// frame stores of the two agree after every unit: across a cut unit, a
// change of size and back, and channels opened anew.
TEST_F(InterStream, MacroblocksLeftInPlaceEqualCopiedOnes) {
    const Geometry large = geometry(64, 48), small = geometry(32, 32);
    int channels[2] = {};
    auto open = [&] {
        for (int &index : channels) {
            index = Deco_CreatePlayer(large.width, large.height, 25, 4, 1);
            ASSERT_GE(index, 0);
            // Stores that differ, so that a copy left out where it was
            // needed shows.
            DecoPlayer *p = Deco_GetParam(index);
            for (int i = 0; i < deco::kFrameStoreBytes; ++i) {
                p->currentStore.y[i] = std::uint8_t(i * 7);
                p->referenceStore.y[i] = std::uint8_t(i * 11 + 3);
            }
        }
    };
    auto close = [&] {
        for (int index : channels) Deco_DeletePlayer(index);
    };
    int leftInPlace = 0;
    auto feed = [&](const Geometry &g, const Picture &picture, std::size_t cut) {
        std::vector<std::uint8_t> unit = write_unit(g, picture);
        if (cut) unit.resize(unit.size() * cut / 10);
        deco::forget_same_pixels(&deco::g_library.channels[channels[1]].samePixels);
        for (int index : channels) Deco_PutStreamData(index, unit.data(), std::int32_t(unit.size()));
        const DecoPlayer *a = Deco_GetParam(channels[0]);
        const DecoPlayer *b = Deco_GetParam(channels[1]);
        EXPECT_EQ(a->endOfData, cut ? 1 : 0);
        EXPECT_EQ(std::memcmp(a->currentStore.y, b->currentStore.y, deco::kFrameStoreBytes), 0);
        EXPECT_EQ(std::memcmp(a->referenceStore.y, b->referenceStore.y, deco::kFrameStoreBytes), 0);
        const std::uint8_t *marks = deco::g_library.channels[channels[0]].samePixels.marks;
        leftInPlace += int(std::count(marks, marks + g.mbCols * g.mbRows, 1));
    };
    auto resize = [&](const Geometry &g) {
        for (int index : channels) EXPECT_EQ(Deco_ChangeVideoParam(index, g.width, g.height), 0);
    };
    std::uint32_t seed = 1;
    open();
    feed(large, intra_picture(large), 0);
    for (int i = 0; i < 3; ++i) feed(large, still_picture(large, seed++), 0);
    feed(large, still_picture(large, seed++), 6);
    for (int i = 0; i < 3; ++i) feed(large, still_picture(large, seed++), 0);
    resize(small);
    for (int i = 0; i < 2; ++i) feed(small, still_picture(small, seed++), 0);
    resize(large);
    for (int i = 0; i < 3; ++i) feed(large, still_picture(large, seed++), 0);
    close();
    open();
    for (int i = 0; i < 3; ++i) feed(large, still_picture(large, seed++), 0);
    feed(large, intra_picture(large), 0);
    for (int i = 0; i < 3; ++i) feed(large, still_picture(large, seed++), 0);
    close();
    EXPECT_GT(leftInPlace, 0);
}

TEST_F(InterStream, ChosenVectorsSkipsResidualsAndInter4V) {
    const Geometry g = geometry(64, 48);
    const Picture inter = chosen_inter_picture();
    ASSERT_EQ(inter.macroblocks.size(), 12u);
    run_both(g, {intra_picture(g), inter, inter});
}

TEST_F(InterStream, MixedInterPicturesOverSeveralPictures) {
    const Geometry g = geometry(64, 48);
    run_both(g, {intra_picture(g), mixed_inter_picture(g, 1), mixed_inter_picture(g, 2),
                 mixed_inter_picture(g, 3), mixed_inter_picture(g, 4)});
}

// W = 180: the last macroblock of a row lies at x = 164, so luma columns
// 160..163 and chroma columns 80..81 are never written and keep what the
// store held before.
TEST_F(InterStream, WidthThatIsNoMultipleOfSixteen) {
    const Geometry g = geometry(180, 32);
    run_both(g, {intra_picture(g), mixed_inter_picture(g, 5), mixed_inter_picture(g, 6),
                 mixed_inter_picture(g, 7)});
}

}  // namespace
