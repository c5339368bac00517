// The wall's pure parts: where tiles lie, where the selection moves, how
// overlay bytes become text, where copies of a stream start.
#include <gtest/gtest.h>

#include "wall_feed.h"
#include "wall_layout.h"
#include "wall_overlay.h"

namespace dtool {
namespace {

// Both x and X separate the numbers. Zero, a sign, a missing number, trailing text and 65 columns
// are refused.
TEST(WallLayout, GridFromText) {
    struct Case {
        const char *text;
        bool ok;
        int columns, rows;
    } cases[] = {
        {"4x4", true, 4, 4}, {"8X2", true, 8, 2}, {"1x1", true, 1, 1}, {"0x3", false, 0, 0},
        {"3x", false, 0, 0}, {"x3", false, 0, 0}, {"3x3x", false, 0, 0}, {"-2x2", false, 0, 0},
        {"65x1", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        Grid grid;
        EXPECT_EQ(parse_grid(c.text, grid), c.ok) << c.text;
        // After a refusal the grid's contents are not looked at, so the zeros in those rows are
        // only fillers.
        if (c.ok) {
            EXPECT_EQ(grid.columns, c.columns) << c.text;
            EXPECT_EQ(grid.rows, c.rows) << c.text;
        }
    }
}

// The expected grids have the fewest columns whose square holds the count, then just enough rows.
// For 17, 4 columns hold only 16, so it takes 5 columns and 4 rows.
TEST(WallLayout, GridForCount) {
    struct Case {
        int count, columns, rows;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {16, 4, 4}, {17, 5, 4}, {64, 8, 8}};
    for (const Case &c : cases) {
        Grid grid = grid_for(c.count);
        EXPECT_EQ(grid.columns, c.columns) << c.count;
        EXPECT_EQ(grid.rows, c.rows) << c.count;
        EXPECT_GE(grid.columns * grid.rows, c.count);
    }
}

TEST(WallLayout, WindowKeepsFullSizeOrShrinksInProportion) {
    // 4 x 352 by 4 x 288 is 1408 x 1152, which fits the 1920 x 1200 given, so nothing is scaled.
    Rect full = window_for(Grid{4, 4}, 352, 288, 1920, 1200);
    EXPECT_EQ(full.w, 1408);
    EXPECT_EQ(full.h, 1152);
    // The full size is 2816 x 2304 and the height is the tighter limit: 1080 rows leave a width of
    // 1320.
    Rect wide = window_for(Grid{8, 8}, 352, 288, 1920, 1080);
    EXPECT_EQ(wide.h, 1080);
    EXPECT_EQ(wide.w, 2816 * 1080 / 2304);
    // Here the width is the limit: 2816 x 288 shrinks to 1000 x 102, rounded down.
    Rect narrow = window_for(Grid{8, 1}, 352, 288, 1000, 1000);
    EXPECT_EQ(narrow.w, 1000);
    EXPECT_EQ(narrow.h, 288 * 1000 / 2816);
}

// 1001 does not divide by 3 nor 701 by 2, so the cells cannot all be equal. The areas must still
// add up to the window, and both extreme corners of each cell must map back to its own tile, which
// catches cells that are shifted or overlap.
TEST(WallLayout, CellsCoverTheWindowWithoutGaps) {
    Grid grid{3, 2};
    int covered = 0;
    for (int t = 0; t < 6; ++t) {
        Rect r = cell_rect(grid, t, 1001, 701);
        covered += r.w * r.h;
        EXPECT_EQ(tile_at(grid, 6, 1001, 701, r.x, r.y), t);
        EXPECT_EQ(tile_at(grid, 6, 1001, 701, r.x + r.w - 1, r.y + r.h - 1), t);
    }
    EXPECT_EQ(covered, 1001 * 701);
}

// In the first cell the height is the limit, giving 122 x 100 at x = 239. In the second it is the
// width, giving 176 x 144 at y = 178. The cell's own origin is part of the result.
TEST(WallLayout, PictureFitsCentredInItsCell) {
    Rect wide = fit_rect(Rect{100, 0, 400, 100}, 352, 288);
    EXPECT_EQ(wide.h, 100);
    EXPECT_EQ(wide.w, 100 * 352 / 288);
    EXPECT_EQ(wide.x, 100 + (400 - wide.w) / 2);
    Rect tall = fit_rect(Rect{0, 50, 176, 400}, 352, 288);
    EXPECT_EQ(tall.w, 176);
    EXPECT_EQ(tall.h, 144);
    EXPECT_EQ(tall.y, 50 + (400 - 144) / 2);
}

TEST(WallLayout, PointsOutsideOrInEmptyCellsHitNoTile) {
    Grid grid{2, 2};
    EXPECT_EQ(tile_at(grid, 3, 200, 200, 150, 150), -1);  // the fourth cell is empty
    EXPECT_EQ(tile_at(grid, 3, 200, 200, -1, 10), -1);
    // Each cell is 100 pixels wide, so x = 200 is the first column outside the window.
    EXPECT_EQ(tile_at(grid, 3, 200, 200, 200, 10), -1);
    EXPECT_EQ(tile_at(grid, 3, 200, 200, 10, 150), 2);
}

// Tiles count row by row, so a step down adds 3. With seven tiles, going down from 4 would land on
// 7, which holds no tile, and the selection stays.
TEST(WallLayout, ArrowsMoveWithinTheGrid) {
    Grid grid{3, 3};
    struct Case {
        int count, from, dx, dy, to;
    } cases[] = {
        {9, 4, 1, 0, 5}, {9, 4, -1, 0, 3}, {9, 4, 0, 1, 7}, {9, 4, 0, -1, 1},
        {9, 2, 1, 0, 2},  // right edge
        {9, 3, -1, 0, 3},  // left edge
        {9, 0, 0, -1, 0},  // top edge
        {7, 4, 0, 1, 4},  // below is an empty cell
        {7, 5, 0, 1, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(move_selection(grid, c.count, c.from, c.dx, c.dy), c.to) << c.from << " " << c.dx << "," << c.dy;
    }
}

// The choice is made for the text as a whole: one invalid sequence turns every byte into Latin-1,
// even pairs that were valid. Control characters become U+FFFD, bytes EF BF BD. The case with an
// explicit length of 4 embeds a NUL, where the text ends, so the stray byte behind it does not
// matter.
TEST(WallOverlay, Utf8IsKeptOtherBytesAreLatin1) {
    struct Case {
        std::string bytes, utf8;
    } cases[] = {
        {"Cam 1, lower case", "Cam 1, lower case"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"caf\xE9", "caf\xC3\xA9"},                      // a lone Latin-1 byte
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},    // one bad byte: all Latin-1
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xEF\xBF\xBD"},  // surrogate; 0x80 is a control
        {"\xE2\x82", "\xC3\xA2\xEF\xBF\xBD"},            // cut short
        {"a\x01z\x7F", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
        {"\x80\x9F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("ab\0\xE9", 4), "ab"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(overlay_text_utf8(c.bytes), c.utf8) << c.bytes;
}

// The start is units times index over copies, rounded down: 100 * 63 / 64 gives 98. An empty
// stream gives 0.
TEST(WallFeed, CopiesOfAStreamStartSpreadOverIt) {
    EXPECT_EQ(stagger_offset(100, 0, 4), 0u);
    EXPECT_EQ(stagger_offset(100, 1, 4), 25u);
    EXPECT_EQ(stagger_offset(100, 3, 4), 75u);
    EXPECT_EQ(stagger_offset(100, 0, 1), 0u);
    EXPECT_EQ(stagger_offset(100, 63, 64), 98u);
    EXPECT_EQ(stagger_offset(0, 5, 8), 0u);
}

}  // namespace
}  // namespace dtool
