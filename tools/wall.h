// The wall: one window, one tile per channel. Display timers at each
// channel's frame rate take pictures with Deco_GetPicture; the pictures go
// into SDL YUV textures scaled into the tiles, with the overlay on top.
#pragma once
#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "stream_file.h"
#include "wall_feed.h"
#include "wall_layout.h"
#include "wall_overlay.h"
#include "wall_text.h"

namespace dtool {

struct WallConfig {
    std::vector<StreamReader *> streams;      // one per tile, each its own reader
    std::vector<std::size_t> offsets;         // units each tile's channel starts ahead
    Grid grid;
    int threads = 1;
    int delay = 2;
    int slots = 8;
    int audio = 0;
    bool loop = false;
};

struct Tile {
    int channel = -1;
    int width = 0, height = 0;
    FeedClock::duration period{};
    FeedClock::time_point nextTick;
    SDL_Texture *texture = nullptr;
    bool hasPicture = false;
    OverlayView overlay;
    StatusView status;
    std::uint64_t handedOut = 0;
    int waiting = 0;       // ringBacklog after the last hand-out
    int maxWaiting = 0;
};

struct WallCpu {
    std::int64_t convertNanos = 0;  // display thread in SDL_UpdateYUVTexture
    std::int64_t drawNanos = 0;     // display thread drawing and presenting
};

struct Wall {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    std::string rendererName;
    TextPainter text;
    Feeder feeder;
    std::vector<Tile> tiles;
    Grid grid;
    int selected = 0;        // tile whose audio plays
    bool audioStarted = false;  // Deco_PlayAudio made for the selected tile
    bool soundDevice = true;  // false: audio calls are made, nothing sounds
    bool fullTile = false;   // the selected tile fills the window
    bool showStatus = false;
    bool quit = false;
    int delay = 2;
    int slots = 8;
    int volume = 0xC000;
    std::string screenshotPath;  // for the s key; numbered when empty
    int screenshotsTaken = 0;
    WallCpu cpu;
    FeedClock::time_point started;
    FeedClock::time_point lastDraw;
    FeedClock::time_point titleAt;
    std::uint64_t titleDecoded = 0;
    std::int64_t titleCpu = 0;
};

// Starts the library, opens a channel per tile, the window and the feeding
// threads. Returns 0, or 1 with a message (no display, no font, a channel
// refused).
int wall_open(Wall &wall, const WallConfig &config, std::string &error);
// One turn of the display loop: events, due display ticks, a new frame.
void wall_frame(Wall &wall);
// Draws the whole window into the renderer's target.
void wall_draw(Wall &wall);
void wall_close(Wall &wall);

// Keys and clicks.
void wall_handle_event(Wall &wall, const SDL_Event &event);
void wall_select(Wall &wall, int tile);
void wall_set_delay(Wall &wall, int delay);

// Draws a frame and writes it as PNG.
bool wall_screenshot(Wall &wall, const std::string &path, std::string &error);

// Process CPU time, user and system.
std::int64_t process_cpu_nanos();

}  // namespace dtool
