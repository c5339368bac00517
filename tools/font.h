// A small bitmap font for drawing the overlay as a host would: 5x7 glyphs
// in cells 8 pixels wide and 10 high, scaled by a whole factor.
#pragma once
#include <cstdint>
#include <string_view>

namespace dtool {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 10;

// Rows of the glyph for c, bit 4 the leftmost column; unknown characters
// are drawn as a hollow box, lower case as upper case.
const std::uint8_t *glyph_rows(char c);

// Draws text into a luma plane: light glyphs with a dark outline, clipped.
void draw_text_luma(std::uint8_t *plane, int width, int height, int x, int y, int scale,
                    std::string_view text);

}  // namespace dtool
