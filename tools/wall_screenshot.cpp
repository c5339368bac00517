#include <vector>

#include "media_writers.h"
#include "wall.h"

namespace dtool {

// Reads the frame back before it is presented, when the renderer's target
// still holds it.
bool wall_screenshot(Wall &wall, const std::string &path, std::string &error) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(wall.renderer, &w, &h);
    wall_draw(wall);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    if (SDL_RenderReadPixels(wall.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
        error = std::string("cannot read the window: ") + SDL_GetError();
        return false;
    }
    SDL_RenderPresent(wall.renderer);
    return write_png_rgb(path, rgb, w, h, error);
}

}  // namespace dtool
