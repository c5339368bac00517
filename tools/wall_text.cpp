/*
 * Draws outlined strings through two caches in the TextPainter: open fonts by pixel size, and
 * finished textures by size and string. text_open must succeed before anything is drawn. text_draw
 * and text_width both go through text_texture, which renders a missing string and stamps it with
 * the current frame number. text_end_frame, called once after each frame's drawing, drops the
 * strings without that stamp and advances the number. text_close frees both caches.
 */
#include "wall_text.h"

#include <filesystem>
#include <system_error>

namespace dtool {

namespace {

constexpr const char *kFontName = "DejaVuSansMono.ttf";
constexpr const char *kFontRoot = "/usr/share/fonts";
// DejaVu Sans Mono advances 1233/2048 of its size per character.
constexpr double kAdvancePerPixel = 1233.0 / 2048.0;

TTF_Font *font_of_size(TextPainter &painter, int pixelSize) {
    auto it = painter.fonts.find(pixelSize);
    if (it != painter.fonts.end()) return it->second;
    TTF_Font *font = TTF_OpenFont(painter.fontPath.c_str(), pixelSize);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A null is stored too, so a size that failed to open is not tried again on each frame.
    painter.fonts[pixelSize] = font;
    return font;
}

// White glyphs over a black outline of about a tenth of the size.
SDL_Surface *render_outlined(TTF_Font *font, const std::string &text, int pixelSize) {
    int outline = pixelSize >= 20 ? 2 : 1;
    TTF_SetFontOutline(font, outline);
    SDL_Surface *back = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{0, 0, 0, 255});
    TTF_SetFontOutline(font, 0);
    SDL_Surface *front = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!back || !front) {
        // SDL_FreeSurface accepts null, so whichever of the two was made is freed.
        SDL_FreeSurface(back);
        SDL_FreeSurface(front);
        return nullptr;
    }
    // The outlined surface is larger by outline pixels on each side, so shifting the plain glyphs
    // by that much centres them on their outline.
    SDL_Rect at{outline, outline, front->w, front->h};
    SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(front, nullptr, back, &at);
    SDL_FreeSurface(front);
    return back;
}

}  // namespace

std::string find_font_file(std::string &error) {
    std::error_code ec;
    // With an error code the walk ends on an error instead of throwing, and the not-found message
    // below is given.
    for (auto it = std::filesystem::recursive_directory_iterator(kFontRoot, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == kFontName) return it->path().string();
    }
    error = std::string("font ") + kFontName + " not found under " + kFontRoot +
            " (Debian package fonts-dejavu-core)";
    return {};
}

bool text_open(TextPainter &painter, std::string &error) {
    painter.fontPath = find_font_file(error);
    if (painter.fontPath.empty()) return false;
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font renderer: ") + TTF_GetError();
        return false;
    }
    // A trial size, so that a font file that cannot be opened is reported at the start instead of
    // as text that never appears.
    if (!font_of_size(painter, 12)) {
        error = painter.fontPath + ": " + TTF_GetError();
        TTF_Quit();
        return false;
    }
    return true;
}

void text_close(TextPainter &painter) {
    // The renderer must still exist here, since SDL destroys a renderer's textures along with it.
    for (auto &entry : painter.cache) SDL_DestroyTexture(entry.second.texture);
    painter.cache.clear();
    for (auto &entry : painter.fonts) {
        // Sizes that failed to open are held as null. Fonts are closed before TTF_Quit shuts the
        // library down.
        if (entry.second) TTF_CloseFont(entry.second);
    }
    painter.fonts.clear();
    TTF_Quit();
}

int text_size_for_advance(double advance) {
    // Rounds to the nearest size: an advance of 12 gives 19.9, so 20. Below size 8 the text comes
    // out wider than asked: an advance of 3 would need size 5 but gets 8.
    int size = static_cast<int>(advance / kAdvancePerPixel + 0.5);
    return size < 8 ? 8 : size;
}

namespace {

// The string's texture at that size, rendered on first use and kept while
// it is drawn frame after frame; null when the font fails.
const TextTexture *text_texture(TextPainter &painter, SDL_Renderer *renderer, std::string_view text, int pixelSize) {
    auto key = std::make_pair(pixelSize, std::string(text));
    auto it = painter.cache.find(key);
    if (it == painter.cache.end()) {
        TTF_Font *font = font_of_size(painter, pixelSize);
        if (!font) return nullptr;
        SDL_Surface *surface = render_outlined(font, key.second, pixelSize);
        if (!surface) return nullptr;
        TextTexture entry;
        entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
        entry.w = surface->w;
        entry.h = surface->h;
        SDL_FreeSurface(surface);
        if (!entry.texture) return nullptr;
        it = painter.cache.emplace(std::move(key), entry).first;
    }
    // Measuring stamps the entry as drawing does, so a string that is only measured also stays
    // cached.
    it->second.lastFrame = painter.frame;
    // Map entries do not move, so the pointer holds until text_end_frame or text_close removes the
    // entry.
    return &it->second;
}

}  // namespace

double text_advance(int pixelSize) { return pixelSize * kAdvancePerPixel; }

int text_draw(TextPainter &painter, SDL_Renderer *renderer, std::string_view text, int x, int y, int pixelSize) {
    if (text.empty()) return 0;
    const TextTexture *t = text_texture(painter, renderer, text, pixelSize);
    if (!t) return 0;
    SDL_Rect to{x, y, t->w, t->h};
    SDL_RenderCopy(renderer, t->texture, nullptr, &to);
    return t->w;
}

int text_width(TextPainter &painter, SDL_Renderer *renderer, std::string_view text, int pixelSize) {
    if (text.empty()) return 0;
    const TextTexture *t = text_texture(painter, renderer, text, pixelSize);
    return t ? t->w : 0;
}

void text_end_frame(TextPainter &painter) {
    for (auto it = painter.cache.begin(); it != painter.cache.end();) {
        // A string last used in frame 7 survives the call that ends frame 7 and is freed by the
        // one that ends frame 8. A second call with no drawing in between would empty the cache.
        if (it->second.lastFrame != painter.frame) {
            SDL_DestroyTexture(it->second.texture);
            it = painter.cache.erase(it);
        } else {
            ++it;
        }
    }
    ++painter.frame;
}

}  // namespace dtool
