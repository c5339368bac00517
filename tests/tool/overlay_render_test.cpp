// The overlay renderer: glyphs of the font as they are, with their case,
// clipped to the picture, chroma grey under the text; the bytes' reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay_render.h"

namespace {

constexpr int kWidth = 352, kHeight = 288;

struct Fixture : testing::Test {
    dtool::OverlayFont font;
    std::vector<std::uint8_t> picture;
    void SetUp() override {
        std::string error;
        if (!dtool::overlay_font_open(font, error)) GTEST_SKIP() << error;
        picture.assign(static_cast<std::size_t>(kWidth) * kHeight * 3 / 2, 100);
    }
    void TearDown() override { dtool::overlay_font_close(font); }
    std::uint8_t luma(int x, int y) const { return picture[static_cast<std::size_t>(y) * kWidth + x]; }
};

using OverlayRender = Fixture;

// Whether the picture shows a glyph with its padded box at (bx, by): light
// where the glyph covers most of a pixel, dark where only its outline does.
bool shows_glyph(const Fixture &f, const dtool::OverlayGlyph &g, int bx, int by) {
    const int w = g.width + 2 * g.pad, h = g.rows + 2 * g.pad;
    for (int gy = 0; gy < h; ++gy) {
        for (int gx = 0; gx < w; ++gx) {
            int x = bx + gx, y = by + gy;
            if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return false;
            std::uint8_t fill = g.fill[static_cast<std::size_t>(gy) * w + gx];
            std::uint8_t outline = g.outline[static_cast<std::size_t>(gy) * w + gx];
            if (fill >= 192 && f.luma(x, y) < 170) return false;
            if (fill == 0 && outline >= 192 && f.luma(x, y) > 60) return false;
        }
    }
    return true;
}

// The drawn text is the font's own glyph for that character at the
// picture's size, lower case as lower case.
TEST_F(OverlayRender, DrawsTheFontsOwnGlyphWithItsCase) {
    const int size = dtool::overlay_pixel_size(kWidth);
    const int x = 20, y = 30;
    dtool::draw_overlay_text(font, picture.data(), kWidth, kHeight, x, y, "h");
    const dtool::OverlayGlyph &lower = dtool::overlay_glyph(font, size, 'h');
    const dtool::OverlayGlyph &upper = dtool::overlay_glyph(font, size, 'H');
    ASSERT_GT(lower.width, 0);
    auto found = [&](const dtool::OverlayGlyph &g) {
        for (int by = y - 4; by < y + size; ++by) {
            if (shows_glyph(*this, g, x + g.left - g.pad, by)) return true;
        }
        return false;
    };
    EXPECT_TRUE(found(lower));
    EXPECT_FALSE(found(upper));
    // Chroma turns grey (128) under the glyph, and stays away from it.
    const std::size_t u = static_cast<std::size_t>(kWidth) * kHeight;
    int greyer = 0;
    for (int cy = y / 2; cy < (y + size) / 2; ++cy) {
        std::uint8_t c = picture[u + static_cast<std::size_t>(cy) * (kWidth / 2) + x / 2];
        EXPECT_LE(c, 128);
        greyer += c > 100;
    }
    EXPECT_GT(greyer, 2);
    EXPECT_EQ(picture[u], 100);
}

TEST_F(OverlayRender, TextIsClippedToThePicture) {
    const std::vector<std::uint8_t> before = picture;
    dtool::draw_overlay_text(font, picture.data(), kWidth, kHeight, -1000, 5000, "OUTSIDE");
    dtool::draw_overlay_text(font, picture.data(), kWidth, kHeight, 70000, 0, "OUTSIDE");
    EXPECT_EQ(picture, before);
    // Across the right and bottom edges: drawn where inside, nothing past the planes.
    dtool::draw_overlay_text(font, picture.data(), kWidth, kHeight, kWidth - 10, kHeight - 6, "EDGE edge");
    dtool::draw_overlay_text(font, picture.data(), kWidth, kHeight, -7, -9, "EDGE edge");
    EXPECT_NE(picture, before);
    EXPECT_EQ(picture.size(), before.size());
}

TEST(OverlayBytes, ReadAsUtf8WhenWellFormedElseOneByteACharacter) {
    struct Case {
        std::string bytes, utf8;
    } cases[] = {
        {"Cam 1 hall", "Cam 1 hall"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\xC3\xA9"},             // Latin-1
        {"\xC3", "\xC3\x83"},                   // a cut sequence
        {"\xE0\x80\x80", "\xC3\xA0\xC2\x80\xC2\x80"},  // overlong
        {"a\tb", "a\xEF\xBF\xBD" "b"},          // control character
    };
    for (const Case &c : cases) EXPECT_EQ(dtool::overlay_utf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
