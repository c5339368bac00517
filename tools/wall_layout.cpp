/*
 * Turns tile counts and window sizes into integer rectangles, and points back into tile numbers. A
 * grid comes first, from text, a tile count or a column count; the window size follows from it,
 * cells are cut out of the window and pictures are fitted into cells. Tiles are numbered row by
 * row from the top left. tile_at uses the same rounded edges as cell_rect, so the two must change
 * together.
 */
#include "wall_layout.h"

#include <algorithm>
#include <cstdio>

namespace dtool {

bool parse_grid(const std::string &text, Grid &grid) {
    int columns = 0, rows = 0;
    char x = 0, extra = 0;
    // extra catches trailing text: "3x2" converts three items, "3x2a" four and "3x" two. grid
    // stays untouched on failure.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &columns, &x, &rows, &extra) != 3) return false;
    if ((x != 'x' && x != 'X') || columns < 1 || rows < 1 || columns > 64 || rows > 64) return false;
    grid.columns = columns;
    grid.rows = rows;
    return true;
}

Grid grid_for(int count) {
    Grid grid;
    while (grid.columns * grid.columns < count) ++grid.columns;
    // Rounds up: 5 tiles take 3 columns and (5 + 2) / 3 = 2 rows.
    grid.rows = (count + grid.columns - 1) / grid.columns;
    if (grid.rows < 1) grid.rows = 1;
    return grid;
}

Grid grid_with_columns(int count, int columns) {
    Grid grid;
    grid.columns = std::clamp(columns, 1, std::max(1, count));
    grid.rows = (std::max(1, count) + grid.columns - 1) / grid.columns;
    return grid;
}

Rect window_for(const Grid &grid, int pictureW, int pictureH, int maxW, int maxH) {
    long long w = static_cast<long long>(grid.columns) * pictureW;
    long long h = static_cast<long long>(grid.rows) * pictureH;
    Rect r;
    if (w <= maxW && h <= maxH) {
        r.w = static_cast<int>(w);
        r.h = static_cast<int>(h);
    } else if (w * maxH > h * maxW) {
        // Width is the tighter limit: 2560 x 960 within 1280 x 720 becomes 1280 x 480.
        r.w = maxW;
        r.h = static_cast<int>(h * maxW / w);
    } else {
        r.h = maxH;
        r.w = static_cast<int>(w * maxH / h);
    }
    return r;
}

Rect cell_rect(const Grid &grid, int tile, int windowW, int windowH) {
    int column = tile % grid.columns, row = tile / grid.columns;
    Rect r;
    r.x = column * windowW / grid.columns;
    r.y = row * windowH / grid.rows;
    // Measured to the next cell's left edge, so rounding leaves no gap: 100 pixels over 3 columns
    // give 33, 33 and 34.
    r.w = (column + 1) * windowW / grid.columns - r.x;
    r.h = (row + 1) * windowH / grid.rows - r.y;
    return r;
}

Rect fit_rect(const Rect &cell, int pictureW, int pictureH) {
    Rect r = cell;
    if (pictureW <= 0 || pictureH <= 0) return r;
    if (static_cast<long long>(cell.w) * pictureH > static_cast<long long>(cell.h) * pictureW) {
        r.w = static_cast<int>(static_cast<long long>(cell.h) * pictureW / pictureH);
    } else {
        r.h = static_cast<int>(static_cast<long long>(cell.w) * pictureH / pictureW);
    }
    r.x = cell.x + (cell.w - r.w) / 2;
    r.y = cell.y + (cell.h - r.h) / 2;
    return r;
}

namespace {

// The cell k of n across size whose span [k * size / n, (k + 1) * size / n) holds p.
int span_of(int p, int n, int size) {
    // A first guess that rounding can leave one off: p = 33, n = 3, size = 100 gives 0, but cell 1
    // starts at 33, so the loops below correct it.
    int k = std::min(n - 1, p * n / size);
    while (k > 0 && k * size / n > p) --k;
    while (k + 1 < n && (k + 1) * size / n <= p) ++k;
    return k;
}

}  // namespace

int tile_at(const Grid &grid, int count, int windowW, int windowH, int x, int y) {
    if (x < 0 || y < 0 || x >= windowW || y >= windowH) return -1;
    int column = span_of(x, grid.columns, windowW);
    int row = span_of(y, grid.rows, windowH);
    int tile = row * grid.columns + column;
    return tile < count ? tile : -1;
}

int move_selection(const Grid &grid, int count, int current, int dx, int dy) {
    int column = current % grid.columns + dx, row = current / grid.columns + dy;
    if (column < 0 || column >= grid.columns || row < 0 || row >= grid.rows) return current;
    int tile = row * grid.columns + column;
    return tile < count ? tile : current;
}

}  // namespace dtool
