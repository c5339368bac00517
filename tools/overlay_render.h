// The overlay drawn into 4:2:0 pictures with a TrueType font (DejaVu Sans
// Mono through FreeType): light glyphs with a dark outline, upper and lower
// case as the stream has them, at the record's positions. Serves
// export --burn-osd, decode --burn-osd and the contact sheet.
#pragma once
#include <cstdint>
#include <deco/deco.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;

namespace dtool {

// One rendered character: its coverage (0..255) and the coverage of its
// outline, both (width + 2 pad) x (rows + 2 pad) with the glyph at (pad, pad).
struct OverlayGlyph {
    int left = 0, top = 0;  // from the pen position on the baseline
    int width = 0, rows = 0, pad = 0;
    std::vector<std::uint8_t> fill, outline;
};

struct OverlayFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelSize = 0;
    std::map<std::pair<int, std::uint32_t>, OverlayGlyph> glyphs;  // by pixel size and code point
};

// The font file: DejaVu Sans Mono under /usr/share/fonts.
bool overlay_font_open(OverlayFont &font, std::string &error);
void overlay_font_close(OverlayFont &font);

// The glyph of a code point at a pixel size (kept for later calls).
const OverlayGlyph &overlay_glyph(OverlayFont &font, int pixelSize, std::uint32_t codePoint);
// The pixel size whose characters advance by the library's cell of
// 8 x q pixels, q = width / 352 or 1.
int overlay_pixel_size(int pictureWidth);

// Draws the stream's bytes (UTF-8 when they are, else one byte a character)
// with the text's top left corner at (x, y), clipped to the picture.
void draw_overlay_text(OverlayFont &font, std::uint8_t *yuv420, int width, int height, int x, int y,
                       std::string_view bytes);
// The date, title and second text of the record, where it places them.
void draw_overlay(OverlayFont &font, std::uint8_t *yuv420, const DecoPlayer &player);

// "YYYY-MM-DD hh:mm:ss" of the record's date.
std::string overlay_date_text(const DecoPlayer &player);
// The stream's bytes as UTF-8 (read as draw_overlay_text reads them),
// control characters replaced by U+FFFD.
std::string overlay_utf8(std::string_view bytes);
// A NUL-ended field of the record as a string.
std::string overlay_field(const char *text, std::size_t capacity);

}  // namespace dtool
