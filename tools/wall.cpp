/*
 * Shows decoded channels as tiles in one SDL window and keeps the measurements that go with them.
 * wall_open brings up SDL, the text painter and the library, makes a player, a feed entry and a
 * texture per tile, and starts the feeding threads last. Each wall_frame call then handles events,
 * lets due tile timers pull pictures into their textures, and redraws the window from that stored
 * state when a draw period has passed. Tile i and feeder channel i belong together by index.
 * wall_close also cleans up after a wall_open that failed halfway.
 */
#include "wall.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <deco/deco.h>
#include <iterator>
#include <sys/resource.h>

#include "stream_check.h"

namespace dtool {

namespace {

// Caps redrawing at about 60 frames a second; the tiles' timers tick at their own rates in
// between.
constexpr auto kDrawPeriod = std::chrono::microseconds(16667);
// A display timer that fell this many ticks behind starts again from now,
// as a host's periodic timer does not queue up missed ticks.
constexpr int kMaxLateTicks = 4;

// The value passed in must come from the same thread, since each thread has its own CPU clock;
// time spent blocked does not count.
std::int64_t since_nanos(std::int64_t before) { return thread_cpu_nanos() - before; }

// Copies the picture due into the tile's texture, locked: the library
// writes the planes with the texture's pitches while the ring's writer
// cannot touch that slot. False when none is due (the texture keeps the
// picture it holds).
bool copy_picture(Wall &wall, Tile &tile) {
    void *pixels = nullptr;
    int pitch = 0;
    std::int64_t before = thread_cpu_nanos();
    if (SDL_LockTexture(tile.texture, nullptr, &pixels, &pitch) != 0) return false;
    // IYUV: the Y plane, then U and V at half the pitch and half the rows.
    auto *y = static_cast<std::uint8_t *>(pixels);
    // With a 352x288 tile and a pitch of 352, U starts at byte 101376 and V at 101376 + 176 * 144
    // = 126720.
    std::uint8_t *u = y + static_cast<std::size_t>(pitch) * tile.height;
    std::uint8_t *v = u + static_cast<std::size_t>(pitch / 2) * (tile.height / 2);
    DecoPictureCopy copy{};
    copy.size = sizeof copy;
    copy.planes[0] = y;
    copy.planes[1] = u;
    copy.planes[2] = v;
    copy.pitches[0] = pitch;
    copy.pitches[1] = pitch / 2;
    copy.pitches[2] = pitch / 2;
    const bool copied = Deco_CopyPicture(tile.channel, &copy) == 1;
    // Unlocked whether or not a picture was copied, and before the time is taken, so the upload is
    // counted as conversion.
    SDL_UnlockTexture(tile.texture);
    wall.cpu.convertNanos += since_nanos(before);
    return copied;
}

// Runs the tile's display timer up to now; each tick copies the picture due.
void run_display_timer(Wall &wall, Tile &tile, const FeedChannel &feed, FeedClock::time_point now) {
    bool copied = false;
    int ticks = 0;
    // Until its ring is installed a channel would hand out the picture being decoded.
    if (!feed.ready.load()) {
        while (now >= tile.nextTick) tile.nextTick += tile.period;
        // The ticks passed over while the channel was not ready are dropped, so the first ready
        // turn has no backlog of ticks to work off.
        return;
    }
    // With a 40 ms period, nextTick at 100 ms and now at 185 ms, the ticks at 100, 140 and 180 run
    // and nextTick ends at 220. Each picture overwrites the one before it in the texture, so the
    // last one copied is what gets drawn.
    while (now >= tile.nextTick) {
        if (copy_picture(wall, tile)) {
            copied = true;
            ++tile.handedOut;
        }
        // Sampled on each tick, even one without a picture, so the maximum also sees backlogs
        // between two draws.
        tile.waiting = ring_backlog(tile.channel);
        tile.maxWaiting = std::max(tile.maxWaiting, tile.waiting);
        tile.nextTick += tile.period;
        // The fifth tick in one call still runs, then the timer restarts a period from now. After
        // a one-second stall at 40 ms, 5 of the roughly 25 missed ticks are served.
        if (++ticks > kMaxLateTicks) {
            tile.nextTick = now + tile.period;
            break;
        }
    }
    // Without a new picture the overlay, status and lastPictureAt stay as they were; the age of
    // lastPictureAt is what brings up the no-signal mark.
    if (!copied) return;
    tile.hasPicture = true;
    tile.lastPictureAt = now;
    read_overlay(tile.channel, tile.overlay);
    read_status(tile.channel, tile.status);
}

void update_title(Wall &wall, FeedClock::time_point now) {
    // The rates are differences since the last title, divided by the time really passed, which may
    // be longer than a second. CPU is relative to one core: 1.5 s of CPU time in 1 s shows as
    // 150%.
    if (now - wall.titleAt < std::chrono::seconds(1)) return;
    std::uint64_t decoded = 0;
    for (std::size_t i = 0; i < wall.tiles.size(); ++i) decoded += wall.tiles[i].status.decoded;
    std::int64_t cpu = process_cpu_nanos();
    double seconds = std::chrono::duration<double>(now - wall.titleAt).count();
    char title[200];
    std::snprintf(title, sizeof title,
                  "deco play: %s, %.0f pictures/s decoded, CPU %.0f%% (%.1f s in all), delay %d%s%s",
                  count_of(wall.tiles.size(), "channel", "channels").c_str(), static_cast<double>(decoded - wall.titleDecoded) / seconds,
                  static_cast<double>(cpu - wall.titleCpu) / 1e9 / seconds * 100.0, static_cast<double>(cpu) / 1e9,
                  wall.delay,
                  feeder_paused(wall.feeder) ? ", paused" : "", wall.soundDevice ? "" : ", no sound");
    SDL_SetWindowTitle(wall.window, title);
    // These three baselines have to move together, or the next title would divide a count from one
    // interval by the length of another.
    wall.titleAt = now;
    wall.titleDecoded = decoded;
    wall.titleCpu = cpu;
}

// A dark band across the tile with text in it; returns the band's top.
int draw_band(Wall &wall, const SDL_Rect &r, int bottom, const std::string &text, int size) {
    // A text size of 20 gives a band 30 pixels high with its text 2 pixels below the top.
    // draw_tile reckons band heights by the same 3/2 rule, so change both together.
    SDL_Rect band{r.x, bottom - size * 3 / 2, r.w, size * 3 / 2};
    SDL_SetRenderDrawBlendMode(wall.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(wall.renderer, 0, 0, 0, 160);
    SDL_RenderFillRect(wall.renderer, &band);
    text_draw(wall.text, wall.renderer, text, band.x + 4, band.y + size / 8, size);
    return band.y;
}

std::string status_text(const Tile &tile) {
    char line[160];
    const StatusView &s = tile.status;
    std::snprintf(line, sizeof line, "wait %d  deliv %" PRIu64 "  drop %" PRIu64 "  over %" PRIu64 "  drift %" PRIu64,
                  tile.waiting, s.delivered, s.dropped, s.overruns, s.driftCorrections);
    return line;
}

// The tile darkened, "NO SIGNAL" across its middle.
void draw_no_signal(Wall &wall, const SDL_Rect &r) {
    SDL_SetRenderDrawBlendMode(wall.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(wall.renderer, 0, 0, 0, 140);
    SDL_RenderFillRect(wall.renderer, &r);
    const char *mark = "NO SIGNAL";
    // Starts at an eighth of the tile's height and shrinks a step at a time until 8 pixels of
    // width are left over. At kMinTextSize it stops even if the text is too wide; draw_tile's clip
    // rectangle then cuts it off.
    int size = std::max(kMinTextSize, r.h / 8);
    int width = text_width(wall.text, wall.renderer, mark, size);
    while (width > r.w - 8 && size > kMinTextSize) width = text_width(wall.text, wall.renderer, mark, --size);
    text_draw(wall.text, wall.renderer, mark, r.x + (r.w - width) / 2, r.y + (r.h - size) / 2, size);
}

void draw_help(Wall &wall, int w, int h) {
    const int lines = static_cast<int>(std::size(kWallKeyHelp));
    // The ten help lines make the divisor 24: a window 480 pixels high gets size 20, and one 1080
    // high would get 45 but is held to 24.
    int size = std::clamp(h / (lines * 2 + 4), kMinTextSize, 24);
    int width = 0;
    for (const char *line : kWallKeyHelp) width = std::max(width, text_width(wall.text, wall.renderer, line, size));
    const int lineHeight = size * 5 / 4;
    // In a window smaller than the box, the corner stays at 0, so the text is cut at the right and
    // bottom and its beginning stays in view.
    SDL_Rect box{std::max(0, (w - width) / 2 - size), std::max(0, (h - lines * lineHeight) / 2 - size),
                 width + 2 * size, lines * lineHeight + 2 * size};
    SDL_SetRenderDrawBlendMode(wall.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(wall.renderer, 0, 0, 0, 200);
    SDL_RenderFillRect(wall.renderer, &box);
    for (int i = 0; i < lines; ++i) {
        text_draw(wall.text, wall.renderer, kWallKeyHelp[i], box.x + size, box.y + size + i * lineHeight, size);
    }
}

// Paints in layers, back to front: picture or black, no-signal mark, bands, overlay text,
// selection frame. It reads the tile without changing it, so a tile can be drawn again for a
// screenshot.
void draw_tile(Wall &wall, const Tile &tile, const Rect &cell, bool selected, FeedClock::time_point now) {
    Rect fit = fit_rect(cell, tile.width, tile.height);
    SDL_Rect r{fit.x, fit.y, fit.w, fit.h};
    if (tile.hasPicture) {
        SDL_RenderCopy(wall.renderer, tile.texture, nullptr, &r);
    } else {
        // Until the first copy the texture has no defined content, so black is drawn in its place.
        SDL_SetRenderDrawColor(wall.renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(wall.renderer, &r);
    }
    // Keeps overlay text and bands from spilling into neighbouring tiles.
    SDL_RenderSetClipRect(wall.renderer, &r);
    // The overlay's positions and its 8-pixel character cell are in
    // picture pixels, with the cell widened by W / 352 for large pictures.
    double scale = static_cast<double>(r.w) / tile.width;
    // A 704-pixel picture gives q = 2 and a 16-pixel cell; shown 352 pixels wide, the scale of 0.5
    // brings the advance back to 8. Pictures narrower than 352 use 1.
    int q = std::max(1, tile.width / 352);
    int size = std::max(kMinTextSize, text_size_for_advance(8.0 * q * scale));
    auto at = [&](int x, int y) { return SDL_Point{r.x + static_cast<int>(x * scale), r.y + static_cast<int>(y * scale)}; };
    // Paused feeding starves every tile: that is no lost signal.
    if (now - tile.lastPictureAt >= kNoSignalAfter && !feeder_paused(wall.feeder)) draw_no_signal(wall, r);
    const OverlayView &o = tile.overlay;
    // The label at the bottom, the status line above it; at the top instead
    // when an overlay line lies where they would be and the top is clear.
    // Either way the overlay is drawn over them, so it stays readable.
    const int bandSize = band_text_size(r.h);
    const int bandHeight = bandSize * 3 / 2;
    // With a band height of 30, a label and the status line need 60 pixels; with neither, the
    // height is 0.
    const int bandsHeight = bandHeight * ((tile.label.empty() ? 0 : 1) + (wall.showStatus ? 1 : 0));
    // Tests whether an overlay row touches the span. For 420 to 480 and size 16, a row at 410
    // reaches 426 and is in the way, while one at 404 ends at 420 and is clear. Before the first
    // picture no overlay is drawn, so nothing is in the way.
    auto overlay_clear_of = [&](int from, int to) {
        const bool shown[] = {o.dateShown, o.titleShown, !o.text.empty()};
        const int rows[] = {at(o.dateX, o.dateY).y, at(o.titleX, o.titleY).y, at(o.textX, o.textY).y};
        for (int i = 0; i < 3; ++i) {
            if (tile.hasPicture && shown[i] && rows[i] + size > from && rows[i] < to) return false;
        }
        return true;
    };
    // When overlay lines lie at both ends, the bands stay at the bottom.
    const bool bandsAtTop = !overlay_clear_of(r.y + r.h - bandsHeight, r.y + r.h) &&
                            overlay_clear_of(r.y, r.y + bandsHeight);
    int bandBottom = bandsAtTop ? r.y + bandHeight : r.y + r.h;
    // Places one band and moves bandBottom on for the next. In a tile 480 high with bands of 30,
    // the label takes 450 to 480 and the status 420 to 450; at the top they take 0 to 30 and 30 to
    // 60.
    auto next_band = [&](const std::string &text) {
        const int top = draw_band(wall, r, bandBottom, text, bandSize);
        bandBottom = bandsAtTop ? bandBottom + bandHeight : top;
    };
    if (!tile.label.empty()) next_band(tile.label);
    if (wall.showStatus) next_band(status_text(tile));
    if (tile.hasPicture) {
        if (o.dateShown) {
            SDL_Point p = at(o.dateX, o.dateY);
            text_draw(wall.text, wall.renderer, o.date, p.x, p.y, size);
        }
        if (o.titleShown) {
            SDL_Point p = at(o.titleX, o.titleY);
            text_draw(wall.text, wall.renderer, o.title, p.x, p.y, size);
        }
        if (!o.text.empty()) {
            SDL_Point p = at(o.textX, o.textY);
            text_draw(wall.text, wall.renderer, o.text, p.x, p.y, size);
        }
    }
    SDL_RenderSetClipRect(wall.renderer, nullptr);
    // A lone tile needs no mark. Two nested one-pixel rectangles make a frame two pixels thick.
    if (selected && wall.tiles.size() > 1) {
        SDL_SetRenderDrawColor(wall.renderer, 255, 200, 0, 255);
        SDL_Rect inner{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
        SDL_RenderDrawRect(wall.renderer, &r);
        SDL_RenderDrawRect(wall.renderer, &inner);
    }
}

}  // namespace

// A tile 480 pixels high gets size 20; small tiles stop at kMinTextSize.
int band_text_size(int tileHeight) { return std::max(kMinTextSize, tileHeight / 24); }

// Sums over all threads of the process, so it can advance faster than real time. Microseconds are
// scaled to nanoseconds: 1 s and 500000 us give 1500000000.
std::int64_t process_cpu_nanos() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto nanos = [](const timeval &t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_usec * 1000LL; };
    return nanos(u.ru_utime) + nanos(u.ru_stime);
}

// Failures before any tile exists are undone step by step; later ones go through wall_close. The
// readers in config.streams are kept by pointer and must outlive the feeding. config.offsets needs
// an entry for each stream, while config.labels may be shorter.
int wall_open(Wall &wall, const WallConfig &config, std::string &error) {
    // Without a Wayland compositor the Wayland driver prints an error of its own.
    if (!SDL_getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return 1;
    }
    // Without a display SDL falls back to drivers that show nothing; those
    // only when asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Succeeding with one of these drivers would run a wall nobody can see, so it counts as a
    // failure unless the environment chose the driver.
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        error = "no display (set DISPLAY, or SDL_VIDEODRIVER=offscreen to run without one)";
        SDL_Quit();
        return 1;
    }
    if (!text_open(wall.text, error)) {
        SDL_Quit();
        return 1;
    }
    if (Deco_Init() != 0) {
        error = "the library cannot start";
        text_close(wall.text);
        SDL_Quit();
        return 1;
    }
    wall.grid = config.grid;
    wall.delay = config.delay;
    wall.slots = config.slots;
    wall.feeder.loop = config.loop;
    wall.feeder.delay.store(config.delay);
    int maxW = 16, maxH = 16;
    for (std::size_t i = 0; i < config.streams.size(); ++i) {
        StreamReader &s = *config.streams[i];
        Tile tile;
        tile.width = static_cast<int>(s.width);
        tile.height = static_cast<int>(s.height);
        // A missing rate becomes 25, which makes the tile's period 40 ms.
        int rate = s.frameRate > 0 ? static_cast<int>(s.frameRate) : 25;
        tile.period = std::chrono::duration_cast<FeedClock::duration>(std::chrono::nanoseconds(1000000000LL / rate));
        // The ring is installed once the channel has caught up with its offset.
        tile.channel = Deco_CreatePlayer(tile.width, tile.height, rate, 0, config.delay);
        if (i < config.labels.size()) tile.label = config.labels[i];
        // Stored before the channel is checked, so that wall_close finds the tile; it skips a
        // negative channel.
        wall.tiles.push_back(tile);
        if (tile.channel < 0) {
            error = "channel " + std::to_string(i) + ": picture size " + std::to_string(tile.width) + "x" +
                    std::to_string(tile.height) + " is refused by the library";
            wall_close(wall);
            return 1;
        }
        // After a lost or damaged unit the tile holds its last good picture
        // until an intra picture, instead of showing a smear.
        if (config.waitForIntra && Deco_SetChannelOption(tile.channel, DECO_OPTION_WAIT_FOR_INTRA, 1) != 0) {
            error = "channel " + std::to_string(i) + ": the library cannot wait for intra pictures";
            wall_close(wall);
            return 1;
        }
        // Held by pointer because its atomics cannot be moved and the feeding threads keep its
        // address while the vector grows.
        auto feed = std::make_unique<FeedChannel>();
        feed->channel = tile.channel;
        feed->stream = &s;
        feed->offset = config.offsets[i];
        feed->slots = config.slots;
        wall.feeder.channels.push_back(std::move(feed));
        maxW = std::max(maxW, tile.width);
        maxH = std::max(maxH, tile.height);
    }

    SDL_Rect bounds{0, 0, 1920, 1080};
    SDL_GetDisplayUsableBounds(0, &bounds);
    Rect size = window_for(wall.grid, maxW, maxH, bounds.w, bounds.h);
    // SDL reads this hint when a texture is created, so it has to be set before the textures are
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Drawn on the display thread, so that its CPU time is measured; with
    // SDL_RENDER_DRIVER=opengl a GPU draws (or, without one, Mesa's threads).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    wall.window = SDL_CreateWindow("deco play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                   SDL_WINDOW_RESIZABLE);
    if (wall.window) wall.renderer = SDL_CreateRenderer(wall.window, -1, 0);
    // Catches a failed window too, since the renderer then stays null.
    if (!wall.renderer) {
        error = std::string("no display: ") + SDL_GetError();
        wall_close(wall);
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(wall.renderer, &info);
    wall.rendererName = info.name ? info.name : "";
    for (Tile &tile : wall.tiles) {
        tile.texture = SDL_CreateTexture(wall.renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, tile.width,
                                         tile.height);
        if (!tile.texture) {
            error = std::string("cannot make a picture texture: ") + SDL_GetError();
            wall_close(wall);
            return 1;
        }
    }
    Deco_SetVolume(wall.volume);
    // Nothing is playing yet, so this starts the audio even when the chosen tile is already the
    // selected one.
    wall_select(wall, std::clamp(config.audio, 0, static_cast<int>(wall.tiles.size()) - 1));
    // Taken after the slow setup, so that its duration counts neither as missed ticks nor as lost
    // signal.
    wall.started = FeedClock::now();
    wall.titleAt = wall.started;
    wall.titleCpu = process_cpu_nanos();
    for (Tile &tile : wall.tiles) {
        tile.nextTick = wall.started + tile.period;
        tile.lastPictureAt = wall.started;
    }
    feeder_start(wall.feeder, config.threads);
    return 0;
}

void wall_frame(Wall &wall) {
    FeedClock::time_point now = FeedClock::now();
    FeedClock::time_point next = now + kDrawPeriod;
    // Sleeps until the earliest tile tick, but at most one draw period; an overdue tick makes the
    // wait negative, which is raised to 0 below. An event ends the wait early.
    for (const Tile &tile : wall.tiles) next = std::min(next, tile.nextTick);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(0, wait)))) {
        wall_handle_event(wall, event);
        while (SDL_PollEvent(&event)) wall_handle_event(wall, event);
    }
    // Read again because the wait and the event handlers took time.
    now = FeedClock::now();
    for (std::size_t i = 0; i < wall.tiles.size(); ++i) {
        run_display_timer(wall, wall.tiles[i], *wall.feeder.channels[i], now);
    }
    if (now - wall.lastDraw >= kDrawPeriod) {
        std::int64_t before = thread_cpu_nanos();
        wall_draw(wall);
        SDL_RenderPresent(wall.renderer);
        wall.cpu.drawNanos += since_nanos(before);
        // Set to the time before drawing, so a slow draw does not push the next one back by its
        // own length.
        wall.lastDraw = now;
    }
    update_title(wall, now);
}

void wall_draw_tile(Wall &wall, int tile, const Rect &cell, FeedClock::time_point now) {
    draw_tile(wall, wall.tiles[static_cast<std::size_t>(tile)], cell, false, now);
}

// Leaves presenting to the caller, so the frame can be read back first. One time is used for all
// tiles, so they are judged for signal at the same instant.
void wall_draw(Wall &wall) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(wall.renderer, &w, &h);
    SDL_SetRenderDrawColor(wall.renderer, 24, 24, 24, 255);
    SDL_RenderClear(wall.renderer);
    const FeedClock::time_point now = FeedClock::now();
    if (wall.fullTile) {
        draw_tile(wall, wall.tiles[static_cast<std::size_t>(wall.selected)], Rect{0, 0, w, h}, false, now);
    } else {
        for (std::size_t i = 0; i < wall.tiles.size(); ++i) {
            draw_tile(wall, wall.tiles[i], cell_rect(wall.grid, static_cast<int>(i), w, h),
                      static_cast<int>(i) == wall.selected, now);
        }
    }
    if (wall.showHelp) draw_help(wall, w, h);
    text_end_frame(wall.text);
}

// The feeding threads are joined before the players they feed are deleted. Textures go before
// their renderer, the renderer before its window, and SDL last.
void wall_close(Wall &wall) {
    screenshot_stop(wall.shots);
    feeder_stop(wall.feeder);
    for (Tile &tile : wall.tiles) {
        if (tile.texture) SDL_DestroyTexture(tile.texture);
        tile.texture = nullptr;
        if (tile.channel >= 0) Deco_DeletePlayer(tile.channel);
        tile.channel = -1;
    }
    Deco_Clear();
    text_close(wall.text);
    if (wall.renderer) SDL_DestroyRenderer(wall.renderer);
    if (wall.window) SDL_DestroyWindow(wall.window);
    wall.renderer = nullptr;
    wall.window = nullptr;
    SDL_Quit();
}

}  // namespace dtool
