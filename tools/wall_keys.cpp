// What a person at the wall can do: choose the channel that sounds, change
// the volume, pause feeding, change the playout delay and the grid, look at
// one tile, take pictures of the window or of a tile, read the keys.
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

// s: the window; S: the selected tile. Both numbered after --screenshot
// FILE (which the end of the run writes), and written on the writer thread.
void take_screenshot(Wall &wall, bool tileOnly) {
    ScreenshotJob job;
    std::string error;
    bool captured;
    if (tileOnly) {
        job.path = numbered_png(wall.screenshotPath, "tile" + std::to_string(wall.selected) + "-", ++wall.tileShotsTaken);
        captured = wall_capture_tile(wall, wall.selected, job, error);
    } else {
        job.path = numbered_png(wall.screenshotPath, "", ++wall.screenshotsTaken);
        captured = wall_capture(wall, job, error);
    }
    if (!captured) {
        std::fprintf(stderr, "deco play: %s: %s\n", job.path.c_str(), error.c_str());
        return;
    }
    screenshot_submit(wall.shots, std::move(job));
}

// f: the selected tile alone on the full screen; again: the wall in the
// window's place and size from before.
void toggle_full_tile(Wall &wall) {
    wall.fullTile = !wall.fullTile;
    if (wall.fullTile) {
        SDL_GetWindowPosition(wall.window, &wall.windowed.x, &wall.windowed.y);
        SDL_GetWindowSize(wall.window, &wall.windowed.w, &wall.windowed.h);
        SDL_SetWindowFullscreen(wall.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(wall.window, 0);
    SDL_SetWindowSize(wall.window, wall.windowed.w, wall.windowed.h);
    SDL_SetWindowPosition(wall.window, wall.windowed.x, wall.windowed.y);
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
    case SDLK_f: toggle_full_tile(wall); break;
    case SDLK_g: wall_set_columns(wall, wall.grid.columns + ((key.mod & KMOD_SHIFT) ? -1 : 1)); break;
    case SDLK_i: wall.showStatus = !wall.showStatus; break;
    case SDLK_s: take_screenshot(wall, (key.mod & KMOD_SHIFT) != 0); break;
    case SDLK_h:
    case SDLK_F1:
    case SDLK_QUESTION: wall.showHelp = !wall.showHelp; break;
    case SDLK_SLASH:
        if (key.mod & KMOD_SHIFT) wall.showHelp = !wall.showHelp;
        break;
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

void wall_set_columns(Wall &wall, int columns) {
    wall.grid = grid_with_columns(static_cast<int>(wall.tiles.size()), columns);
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
