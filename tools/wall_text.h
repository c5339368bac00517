// Overlay and status text drawn with a TrueType font (DejaVu Sans Mono):
// light glyphs with a dark outline, each string rendered once and kept as a
// texture while it is drawn frame after frame.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace dtool {

struct TextTexture {
    SDL_Texture *texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t lastFrame = 0;
};

struct TextPainter {
    std::string fontPath;
    std::map<int, TTF_Font *> fonts;  // by pixel size
    std::map<std::pair<int, std::string>, TextTexture> cache;
    std::uint64_t frame = 0;
};

// The font file under /usr/share/fonts; empty with a message when missing.
std::string find_font_file(std::string &error);
bool text_open(TextPainter &painter, std::string &error);
void text_close(TextPainter &painter);

// Text that reads on a small tile is never drawn below this many pixels.
constexpr int kMinTextSize = 11;

// The font size, in pixels, whose characters advance by advance pixels.
int text_size_for_advance(double advance);
// How far a character of that font size advances, in pixels.
double text_advance(int pixelSize);
// Draws UTF-8 text with its top left corner at (x, y), clipped by the
// renderer's clip rectangle; returns the width drawn.
int text_draw(TextPainter &painter, SDL_Renderer *renderer, std::string_view text, int x, int y, int pixelSize);
// The width text_draw would draw.
int text_width(TextPainter &painter, SDL_Renderer *renderer, std::string_view text, int pixelSize);
// Frees the textures of strings not drawn since the last call.
void text_end_frame(TextPainter &painter);

}  // namespace dtool
