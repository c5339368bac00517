/*
 * Draws text into the planes of 4:2:0 pictures and converts the same bytes to strings for other
 * uses. draw_overlay picks the texts of a record and hands them to draw_overlay_text, which
 * decodes the bytes, fetches a glyph for each character and blends it into luma and chroma.
 * OverlayFont holds the shared state: the FreeType handles, the pixel size last set on the face,
 * and the rendered glyphs. It must be opened before glyphs are requested, and closing it drops
 * them. Drawing and overlay_utf8 decode through the same function, so they agree on what the
 * characters are.
 */
#include "overlay_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace dtool {

namespace {

constexpr const char *kFontFile = "DejaVuSansMono.ttf";
constexpr const char *kFontFolder = "/usr/share/fonts";
// DejaVu Sans Mono advances 1233/2048 of its size per character.
constexpr double kAdvancePerPixel = 1233.0 / 2048.0;
constexpr int kLibraryCellWidth = 8;
constexpr int kLightLuma = 235, kDarkLuma = 16, kNeutralChroma = 128;

// Errors go to ec instead of being thrown and end the search, so a missing font folder gives ""
// just as a missing font does.
std::string font_path() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(kFontFolder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == kFontFile) return it->path().string();
    }
    return "";
}

// Code points of the bytes: UTF-8 when the whole text is well formed, else
// one byte a character (Latin-1), as the texts come in no fixed encoding.
std::vector<std::uint32_t> code_points(std::string_view bytes) {
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    std::vector<std::uint32_t> utf8;
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned c = static_cast<unsigned char>(bytes[i]);
        // n is the number of bytes that follow the lead byte, with 4 for a byte that cannot lead.
        // C0 and C1 are left out because they could only start overlong forms.
        std::size_t n = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 4;
        bool valid = n < 4 && i + n < bytes.size();
        // The mask keeps the payload of the lead byte: C3 A9 gives 3 here, then (3 << 6) | 0x29 =
        // 0xE9 in the loop.
        std::uint32_t code = n == 0 ? c : c & (0x7Fu >> (n + 1));
        for (std::size_t k = 1; k <= n && valid; ++k) {
            unsigned d = static_cast<unsigned char>(bytes[i + k]);
            valid = (d & 0xC0) == 0x80;
            code = (code << 6) | (d & 0x3F);
        }
        // Refuses overlong forms through kLeast, values past 0x10FFFF and surrogates. The test of
        // valid comes first because n may be 4, beyond the end of kLeast.
        valid = valid && code >= kLeast[n] && code <= 0x10FFFF && (code < 0xD800 || code >= 0xE000);
        if (!valid) {
            // One bad sequence makes the whole text Latin-1, including parts already decoded, so a
            // text is never read in two encodings.
            std::vector<std::uint32_t> latin1;
            for (char b : bytes) latin1.push_back(static_cast<unsigned char>(b));
            return latin1;
        }
        utf8.push_back(code);
        i += n + 1;
    }
    return utf8;
}

// The outline is the glyph's coverage spread by the outline's width.
void make_outline(OverlayGlyph &g) {
    const int w = g.width + 2 * g.pad, h = g.rows + 2 * g.pad;
    g.outline.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Takes the greatest coverage in a square of 2 pad + 1 pixels a side: with pad 1, a
            // lone covered pixel becomes a 3 x 3 block. fill must already have its padded size, as
            // the margin is what the outline grows into.
            std::uint8_t most = 0;
            for (int dy = -g.pad; dy <= g.pad; ++dy) {
                for (int dx = -g.pad; dx <= g.pad; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h) most = std::max(most, g.fill[static_cast<std::size_t>(sy) * w + sx]);
                }
            }
            g.outline[static_cast<std::size_t>(y) * w + x] = most;
        }
    }
}

// Moves value towards target by alpha / 255: blend(100, 235, 128) adds (135 * 128 + 127) / 255 =
// 68 and gives 168. Alpha 0 leaves the value as it was.
std::uint8_t blend(std::uint8_t value, int target, int alpha) {
    return static_cast<std::uint8_t>(value + ((target - value) * alpha + 127) / 255);
}

struct Picture {
    std::uint8_t *y, *u, *v;
    int width, height;
};

// The alpha at a luma position of the glyph box, or 0 outside it.
int coverage(const OverlayGlyph &g, const std::vector<std::uint8_t> &plane, int gx, int gy) {
    const int w = g.width + 2 * g.pad, h = g.rows + 2 * g.pad;
    if (gx < 0 || gx >= w || gy < 0 || gy >= h) return 0;
    return plane[static_cast<std::size_t>(gy) * w + gx];
}

// Draws a glyph whose padded box starts at luma (bx, by).
void draw_glyph(const OverlayGlyph &g, const Picture &p, int bx, int by) {
    const int w = g.width + 2 * g.pad, h = g.rows + 2 * g.pad;
    for (int gy = 0; gy < h; ++gy) {
        int yy = by + gy;
        if (yy < 0 || yy >= p.height) continue;
        for (int gx = 0; gx < w; ++gx) {
            int xx = bx + gx;
            if (xx < 0 || xx >= p.width) continue;
            std::uint8_t &luma = p.y[static_cast<std::size_t>(yy) * p.width + xx];
            // The outline goes first because its plane also covers the glyph itself. In the other
            // order it would darken the letter just drawn.
            luma = blend(luma, kDarkLuma, coverage(g, g.outline, gx, gy));
            luma = blend(luma, kLightLuma, coverage(g, g.fill, gx, gy));
        }
    }
    // Chroma made grey under the glyph and its outline, so the text stays
    // white on black whatever the picture's colour.
    const int cw = p.width / 2, ch = p.height / 2;
    // The range may reach past the glyph box on either side, which is harmless as coverage gives 0
    // there. The limits of 0, ch and cw keep the writes inside the planes.
    for (int cy = std::max(0, by / 2); cy <= (by + h) / 2 && cy < ch; ++cy) {
        for (int cx = std::max(0, bx / 2); cx <= (bx + w) / 2 && cx < cw; ++cx) {
            int alpha = 0;
            for (int k = 0; k < 4; ++k) {
                // One chroma sample serves 2 x 2 luma pixels, so it takes the strongest outline
                // among the four. With bx = 5, cx = 2 looks at box columns -1 and 0, and the first
                // counts as 0.
                alpha = std::max(alpha, coverage(g, g.outline, 2 * cx + (k & 1) - bx, 2 * cy + (k >> 1) - by));
            }
            if (alpha == 0) continue;
            std::size_t at = static_cast<std::size_t>(cy) * cw + cx;
            p.u[at] = blend(p.u[at], kNeutralChroma, alpha);
            p.v[at] = blend(p.v[at], kNeutralChroma, alpha);
        }
    }
}

}  // namespace

bool overlay_font_open(OverlayFont &font, std::string &error) {
    std::string path = font_path();
    if (path.empty()) {
        error = std::string("the font ") + kFontFile + " is not under " + kFontFolder + " (Debian: fonts-dejavu-core)";
        return false;
    }
    if (FT_Init_FreeType(&font.library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(font.library, path.c_str(), 0, &font.face) != 0) {
        error = path + ": FreeType cannot read the font";
        // The library is already running here, so it must be released before the failure is
        // returned.
        overlay_font_close(font);
        return false;
    }
    return true;
}

void overlay_font_close(OverlayFont &font) {
    // The face goes before the library, since FT_Done_FreeType also destroys the faces that belong
    // to it. The reset then empties the glyph map and the remembered size, so a later face starts
    // afresh, and a repeated close does nothing.
    if (font.face) FT_Done_Face(font.face);
    if (font.library) FT_Done_FreeType(font.library);
    font = OverlayFont{};
}

int overlay_pixel_size(int pictureWidth) {
    // Pictures narrower than 352 still use q = 1. That gives 8 / 0.602 = 13.29, so size 13; at
    // width 704, q is 2 and the size is 27.
    int q = pictureWidth / 352 > 0 ? pictureWidth / 352 : 1;
    return static_cast<int>(kLibraryCellWidth * q / kAdvancePerPixel + 0.5);
}

const OverlayGlyph &overlay_glyph(OverlayFont &font, int pixelSize, std::uint32_t codePoint) {
    auto key = std::make_pair(pixelSize, codePoint);
    auto found = font.glyphs.find(key);
    if (found != font.glyphs.end()) return found->second;
    // Map entries stay put when others are added, so the returned reference holds until the font
    // is closed. A character that fails to load is kept too, as a glyph of width 0, and is not
    // tried again.
    OverlayGlyph &g = font.glyphs[key];
    g.pad = pixelSize >= 20 ? 2 : 1;
    // The size is a setting of the face, so it is set again only when it differs from the last one
    // used.
    if (font.pixelSize != pixelSize) {
        FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(pixelSize));
        font.pixelSize = pixelSize;
    }
    // Control characters take a place without a mark.
    if (codePoint >= 0x20 && FT_Load_Char(font.face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        const FT_GlyphSlot slot = font.face->glyph;
        const FT_Bitmap &bitmap = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.rows = static_cast<int>(bitmap.rows);
    }
    const int w = g.width + 2 * g.pad, h = g.rows + 2 * g.pad;
    g.fill.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < g.rows; ++y) {
        const FT_Bitmap &bitmap = font.face->glyph->bitmap;
        // The bitmap belongs to the face's slot and the next load overwrites it, hence the copy.
        // Rows are stepped by pitch because they may be longer than the width.
        std::memcpy(&g.fill[static_cast<std::size_t>(y + g.pad) * w + g.pad], bitmap.buffer + y * bitmap.pitch,
                    static_cast<std::size_t>(g.width));
    }
    make_outline(g);
    return g;
}

void draw_overlay_text(OverlayFont &font, std::uint8_t *yuv420, int width, int height, int x, int y,
                       std::string_view bytes) {
    if (!font.face) return;
    const int size = overlay_pixel_size(width);
    const int advance = static_cast<int>(size * kAdvancePerPixel + 0.5);
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
    // V starts a quarter of the luma size after U, which matches the planes when both sides are
    // even.
    const Picture p{yuv420, yuv420 + lumaBytes, yuv420 + lumaBytes + lumaBytes / 4, width, height};
    // Needed here as well as in overlay_glyph: a stored glyph is returned without touching the
    // face, and the ascender below depends on the current size.
    if (font.pixelSize != size) {
        FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(size));
        font.pixelSize = size;
    }
    // FreeType gives the ascender in 1/64 pixel. Adding it to y turns the top of the text into its
    // baseline.
    const int baseline = y + static_cast<int>(font.face->size->metrics.ascender >> 6);
    int pen = x;
    for (std::uint32_t c : code_points(bytes)) {
        const OverlayGlyph &g = overlay_glyph(font, size, c);
        // left and top locate the bitmap itself, so pad is taken off to reach the corner of the
        // padded box. Glyphs without a mark, such as a space, still move the pen.
        if (g.width > 0) draw_glyph(g, p, pen + g.left - g.pad, baseline - g.top - g.pad);
        pen += advance;
        // The pen moves right by a fixed step, so the characters after this point would start
        // outside the picture.
        if (pen >= width) break;
    }
}

void draw_overlay(OverlayFont &font, std::uint8_t *yuv420, const DecoPlayer &p) {
    if (p.dateShown) draw_overlay_text(font, yuv420, p.width, p.height, p.dateX, p.dateY, overlay_date_text(p));
    if (p.titleShown) {
        draw_overlay_text(font, yuv420, p.width, p.height, p.titleX, p.titleY, overlay_field(p.title, sizeof p.title));
    }
    // The second text is shown whenever its first byte is not NUL, while the date and title depend
    // on their flags. It is drawn last, over the others where they overlap.
    if (p.text[0]) draw_overlay_text(font, yuv420, p.width, p.height, p.textX, p.textY, overlay_field(p.text, sizeof p.text));
}

std::string overlay_date_text(const DecoPlayer &p) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.osdYear, p.osdMonth, p.osdDay, p.osdHour,
                  p.osdMinute, p.osdSecond);
    return text;
}

std::string overlay_utf8(std::string_view bytes) {
    std::string out;
    for (std::uint32_t c : code_points(bytes)) {
        // U+FFFD then takes the three-byte branch and comes out as EF BF BD, so a line break in
        // the stream cannot split the output line.
        if (c < 0x20 || c == 0x7F) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// strnlen stops at capacity, so a field filled to its last byte without a NUL is not read past its
// end.
std::string overlay_field(const char *text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

}  // namespace dtool
