// What a person at the wall can do: choose the channel that sounds, change
// the volume, pause feeding, change the playout delay, look at one tile.
#include <algorithm>
#include <cstdio>
#include <deco/deco.h>

#include "wall.h"

namespace dtool {

namespace {

constexpr int kVolumeStep = 0x1000;

void set_volume(Wall &wall, int volume) {
    wall.volume = std::clamp(volume, 0, 0xFFFF);
    Deco_SetVolume(wall.volume);
}

void take_screenshot(Wall &wall) {
    std::string path = wall.screenshotPath;
    if (path.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "deco-play-%03d.png", ++wall.screenshotsTaken);
        path = name;
    }
    std::string error;
    if (wall_screenshot(wall, path, error)) {
        std::fprintf(stderr, "deco play: wrote %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "deco play: %s: %s\n", path.c_str(), error.c_str());
    }
}

void handle_key(Wall &wall, const SDL_Keysym &key) {
    const int count = static_cast<int>(wall.tiles.size());
    switch (key.sym) {
    case SDLK_LEFT: wall_select(wall, move_selection(wall.grid, count, wall.selected, -1, 0)); break;
    case SDLK_RIGHT: wall_select(wall, move_selection(wall.grid, count, wall.selected, 1, 0)); break;
    case SDLK_UP: wall_select(wall, move_selection(wall.grid, count, wall.selected, 0, -1)); break;
    case SDLK_DOWN: wall_select(wall, move_selection(wall.grid, count, wall.selected, 0, 1)); break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: set_volume(wall, wall.volume + kVolumeStep); break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: set_volume(wall, wall.volume - kVolumeStep); break;
    case SDLK_SPACE: feeder_set_paused(wall.feeder, !feeder_paused(wall.feeder)); break;
    case SDLK_d: wall_set_delay(wall, wall.delay + ((key.mod & KMOD_SHIFT) ? 1 : -1)); break;
    case SDLK_f:
        wall.fullTile = !wall.fullTile;
        SDL_SetWindowFullscreen(wall.window, wall.fullTile ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        break;
    case SDLK_i: wall.showStatus = !wall.showStatus; break;
    case SDLK_s: take_screenshot(wall); break;
    case SDLK_q:
    case SDLK_ESCAPE: wall.quit = true; break;
    default: break;
    }
}

}  // namespace

void wall_select(Wall &wall, int tile) {
    if (tile < 0 || tile >= static_cast<int>(wall.tiles.size())) return;
    if (tile == wall.selected && wall.audioStarted) return;
    if (wall.audioStarted) Deco_StopAudio(wall.tiles[static_cast<std::size_t>(wall.selected)].channel);
    wall.selected = tile;
    wall.audioStarted = Deco_PlayAudio(wall.tiles[static_cast<std::size_t>(tile)].channel) == 0;
}

// A delay of slots - 1 or more would never hand out a picture again, and a
// delay of 0 hands out a slot before any picture is in it.
void wall_set_delay(Wall &wall, int delay) {
    wall.delay = std::clamp(delay, 1, std::max(1, wall.slots - 2));
    wall.feeder.delay.store(wall.delay);
    for (const Tile &tile : wall.tiles) Deco_SetDelayNum(tile.channel, wall.delay);
}

void wall_handle_event(Wall &wall, const SDL_Event &event) {
    switch (event.type) {
    case SDL_QUIT: wall.quit = true; break;
    case SDL_KEYDOWN: handle_key(wall, event.key.keysym); break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && !wall.fullTile) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(wall.renderer, &w, &h);
            int winW = 0, winH = 0;
            SDL_GetWindowSize(wall.window, &winW, &winH);
            // Mouse positions are in window points; the renderer may have more pixels.
            int x = winW > 0 ? event.button.x * w / winW : event.button.x;
            int y = winH > 0 ? event.button.y * h / winH : event.button.y;
            wall_select(wall, tile_at(wall.grid, static_cast<int>(wall.tiles.size()), w, h, x, y));
        }
        break;
    default: break;
    }
}

}  // namespace dtool
