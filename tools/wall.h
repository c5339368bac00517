// The wall: one window, one tile per channel. Display timers at each
// channel's frame rate copy the picture due with Deco_CopyPicture straight
// into the tile's locked SDL YUV texture (a copy that never tears), scaled
// into the tiles, with the overlay, a label and marks on top.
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
#include "wall_screenshot.h"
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
    bool waitForIntra = true;             // DECO_OPTION_WAIT_FOR_INTRA on every channel
    std::vector<std::string> labels;      // one per tile, drawn in its corner
};

// A tile without a new picture for this long is marked "no signal".
constexpr std::chrono::seconds kNoSignalAfter{1};

struct Tile {
    int channel = -1;
    int width = 0, height = 0;
    FeedClock::duration period{};
    FeedClock::time_point nextTick;
    SDL_Texture *texture = nullptr;
    std::string label;
    bool hasPicture = false;
    FeedClock::time_point lastPictureAt;  // the last new picture, or the wall's start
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
    SDL_Rect windowed{};     // the window's place before f, restored after it
    bool showStatus = false;
    bool showHelp = false;
    bool quit = false;
    int delay = 2;
    int slots = 8;
    int volume = 0xC000;
    std::string screenshotPath;  // --screenshot FILE: the s and S keys number their files after it
    int screenshotsTaken = 0;
    int tileShotsTaken = 0;
    ScreenshotWriter shots;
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
// Draws tile i into cell of the renderer's target, without the selection mark.
void wall_draw_tile(Wall &wall, int tile, const Rect &cell, FeedClock::time_point now);
void wall_close(Wall &wall);

// Keys and clicks.
void wall_handle_event(Wall &wall, const SDL_Event &event);
void wall_select(Wall &wall, int tile);
void wall_set_delay(Wall &wall, int delay);
// The grid with columns columns (1..tiles) and the rows the tiles need.
void wall_set_columns(Wall &wall, int columns);

// Draws a frame and reads it back (then presents it).
bool wall_capture(Wall &wall, ScreenshotJob &job, std::string &error);
// The tile at its picture's size with its overlay and label.
bool wall_capture_tile(Wall &wall, int tile, ScreenshotJob &job, std::string &error);
// Draws a frame and writes it as PNG, here and now (after the queued ones).
bool wall_screenshot(Wall &wall, const std::string &path, std::string &error);

// The keys, as the help overlay lists them.
inline constexpr const char *kWallKeyHelp[] = {
    "arrows, click   choose the channel that sounds",
    "+  -            volume",
    "space           pause feeding",
    "d  D            playout delay down, up",
    "g  G            more, fewer columns",
    "f               the selected tile alone, full screen",
    "i               status line per tile",
    "s  S            PNG of the window, of the selected tile",
    "h  ?  F1        this help",
    "q  Esc          quit",
};

// The text size of a tile's label and status bands; a band is 1.5 times
// as high, the label's band at the tile's bottom.
int band_text_size(int tileHeight);

// Process CPU time, user and system.
std::int64_t process_cpu_nanos();

}  // namespace dtool
