// Where the tiles of the wall lie in the window, and which tile a point or
// an arrow key leads to.
#pragma once
#include <string>

namespace dtool {

struct Grid {
    int columns = 1;
    int rows = 1;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// "CxR" with both at least 1.
bool parse_grid(const std::string &text, Grid &grid);
// The squarest grid with room for count tiles, wider than high.
Grid grid_for(int count);
// columns columns, clamped to 1..count, and the rows count tiles need.
Grid grid_with_columns(int count, int columns);

// The window size for a grid of pictures of W x H: each cell at full size,
// or shrunk in proportion so that the window fits into maxW x maxH.
Rect window_for(const Grid &grid, int pictureW, int pictureH, int maxW, int maxH);
// The cell of tile i in a window of windowW x windowH.
Rect cell_rect(const Grid &grid, int tile, int windowW, int windowH);
// The largest rectangle of the picture's proportions centred in cell.
Rect fit_rect(const Rect &cell, int pictureW, int pictureH);

// The tile under window point (x, y), or -1.
int tile_at(const Grid &grid, int count, int windowW, int windowH, int x, int y);
// The tile an arrow key moves the selection to: dx, dy in -1..1; moves
// past the first or last tile, or into an empty cell, stay put.
int move_selection(const Grid &grid, int count, int current, int dx, int dy);

}  // namespace dtool
