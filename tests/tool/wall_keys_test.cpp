// The wall driven through SDL's event queue as a person drives it, on SDL's
// offscreen video driver: pausing, the playout delay, the channel that
// sounds, the volume and the other keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deco/deco.h>
#include <filesystem>

#include "wall.h"

namespace dtool {
namespace {

// Matches the fixture's 2x2 grid, so there are no empty cells and tile 3 is the bottom right one.
constexpr int kTiles = 4;
// The ring size handed to the wall. It also sets the top of the delay range: with 8 slots the
// delay keys stop at 6.
constexpr int kSlots = 8;

// Each test gets its own wall over four readers of the same sample file. Frames run only when a
// test calls run_until or run_for, directly or through press and click, so events and counters
// must be given frames before they are checked.
class WallKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before anything starts SDL's video, which looks the variable up at that moment. The
        // last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        for (StreamReader &reader : readers) ASSERT_TRUE(stream_open(reader, DECO_SAMPLE_FILE, error)) << error;
        WallConfig config;
        config.grid = Grid{2, 2};
        config.threads = 2;
        config.delay = 2;
        config.slots = kSlots;
        config.loop = true;
        for (int i = 0; i < kTiles; ++i) {
            config.streams.push_back(&readers[i]);
            // Copy i starts i/4 of the way into the stream, so the four tiles show different
            // pictures of one file.
            config.offsets.push_back(stagger_offset(readers[i].unitCount, i, kTiles));
        }
        ASSERT_EQ(wall_open(wall, config, error), 0) << error;
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp. The flag keeps wall_close
        // away from a wall that never opened.
        opened = true;
        // Every channel has caught up with its offset and has its ring.
        ASSERT_TRUE(run_until([&] {
            for (const auto &c : wall.feeder.channels) {
                // Equality is not enough: at least one unit beyond the offset must have gone in.
                if (c->unitsFed.load() <= c->offset) return false;
            }
            return pictures_shown() > 0;
        }));
    }
    void TearDown() override {
        if (opened) wall_close(wall);
        for (StreamReader &reader : readers) stream_close(reader);
    }

    // Pushing only queues the event, so frames run for about 30 ms before this returns and the
    // caller can check the effect at once. SDL copies the event into its queue, which makes the
    // local variable sufficient.
    void press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        run_for(30);
    }
    // Takes window coordinates, and like press it runs frames so that the click has been handled
    // on return.
    void click(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        run_for(30);
    }
    // Runs the wall until done() holds, for at most 10 s.
    template <typename Done> bool run_until(Done done) {
        auto until = FeedClock::now() + std::chrono::seconds(10);
        while (FeedClock::now() < until) {
            if (done()) return true;
            wall_frame(wall);
        }
        // One more check after the deadline, so that a condition met by the last frame still
        // counts.
        return done();
    }
    // Stops early once the wall has quit, so pressing q does not draw frames on a closed-down
    // wall.
    void run_for(int ms) {
        auto until = FeedClock::now() + std::chrono::milliseconds(ms);
        while (FeedClock::now() < until && !wall.quit) wall_frame(wall);
    }
    // Sums over all channels, so a rise does not show that each of them was fed.
    std::uint64_t units_fed() {
        std::uint64_t n = 0;
        for (const auto &c : wall.feeder.channels) n += c->unitsFed.load();
        return n;
    }
    std::uint64_t pictures_shown() {
        std::uint64_t n = 0;
        for (const Tile &t : wall.tiles) n += t.handedOut;
        return n;
    }
    // Asks the library for its playing state instead of reading wall.selected, so a selection that
    // never reached the player is noticed.
    bool plays(int tile) { return Deco_GetParam(wall.tiles[static_cast<std::size_t>(tile)].channel)->audioPlaying != 0; }

    StreamReader readers[kTiles];
    Wall wall;
    bool opened = false;
};

TEST_F(WallKeys, SpacePausesFeedingAndTheRingDrains) {
    press(SDLK_SPACE);
    // The rings drain: nothing is handed out for a while.
    std::uint64_t shown = pictures_shown();
    // Pictures already in the rings are still shown after the pause. The total is compared across
    // 300 ms windows until one adds nothing: 40, 44, 44 ends at the third reading. The lambda
    // works on shown itself, which afterwards holds the drained total.
    ASSERT_TRUE(run_until([&] {
        std::uint64_t before = shown;
        run_for(300);
        shown = pictures_shown();
        return shown == before;
    }));
    // Taken after the drain, so units that were on their way in when the pause came are already
    // counted.
    std::uint64_t fed = units_fed();
    run_for(400);
    EXPECT_EQ(units_fed(), fed);
    EXPECT_EQ(pictures_shown(), shown);
    press(SDLK_SPACE);
    // Asks for 20 more units in total, five per channel on average, and for at least one new
    // picture.
    EXPECT_TRUE(run_until([&] { return units_fed() >= fed + kTiles * 5 && pictures_shown() > shown; }));
}

// The steps build on each other from the configured delay of 2: up to 3, back to 2, five presses
// down that stop at 1, then ten up that stop at 6.
TEST_F(WallKeys, DelayKeysSetEveryChannelWithinTheRing) {
    struct Step {
        SDL_Keycode sym;
        Uint16 mod;
        int presses, delay;
    } steps[] = {
        {SDLK_d, KMOD_LSHIFT, 1, 3},
        {SDLK_d, KMOD_NONE, 1, 2},
        {SDLK_d, KMOD_NONE, 5, 1},  // not below 1
        {SDLK_d, KMOD_RSHIFT, 10, kSlots - 2},  // a larger delay would never show a picture
    };
    for (const Step &s : steps) {
        for (int i = 0; i < s.presses; ++i) press(s.sym, s.mod);
        EXPECT_EQ(wall.delay, s.delay);
        // The keys act on the whole wall, so every channel is checked, not just the selected one.
        for (const Tile &t : wall.tiles) EXPECT_EQ(Deco_GetParam(t.channel)->delayNum, s.delay);
    }
    std::uint64_t shown = pictures_shown();
    EXPECT_TRUE(run_until([&] { return pictures_shown() > shown; })) << "the largest delay still shows pictures";
}

// Tiles are numbered row by row, 0 and 1 above 2 and 3. The presses walk 0, 1, 3, 2, then Left has
// no effect at the left edge, Up returns to 0 and a further Up stays there.
TEST_F(WallKeys, ArrowsAndClicksChooseTheChannelThatSounds) {
    EXPECT_EQ(wall.selected, 0);
    EXPECT_TRUE(plays(0));
    struct Step {
        SDL_Keycode sym;
        int selected;
    } steps[] = {{SDLK_RIGHT, 1}, {SDLK_DOWN, 3}, {SDLK_LEFT, 2}, {SDLK_LEFT, 2}, {SDLK_UP, 0}, {SDLK_UP, 0}};
    for (const Step &s : steps) {
        press(s.sym);
        EXPECT_EQ(wall.selected, s.selected);
        // Checks the silent tiles too: exactly one channel may sound after each press.
        for (int t = 0; t < kTiles; ++t) EXPECT_EQ(plays(t), t == s.selected) << "tile " << t;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(wall.window, &w, &h);
    // The middle of the top right cell, which is tile 1. The selection was on tile 0 before, so
    // the click must also silence that one.
    click(w * 3 / 4, h / 4);
    EXPECT_EQ(wall.selected, 1);
    EXPECT_TRUE(plays(1));
    EXPECT_FALSE(plays(0));
}

// Rows follow from the columns: four tiles in 3 columns need 2 rows, in 4 columns 1 row. The
// columns stop at 4, one per tile, and at 1, which is why both end steps appear twice.
TEST_F(WallKeys, GridKeysChangeTheColumnsWhileItRuns) {
    struct Step {
        Uint16 mod;
        int columns, rows;
    } steps[] = {{KMOD_NONE, 3, 2}, {KMOD_NONE, 4, 1}, {KMOD_NONE, 4, 1}, {KMOD_LSHIFT, 3, 2},
                 {KMOD_LSHIFT, 2, 2}, {KMOD_LSHIFT, 1, 4}, {KMOD_LSHIFT, 1, 4}};
    for (const Step &s : steps) {
        press(SDLK_g, s.mod);
        EXPECT_EQ(wall.grid.columns, s.columns);
        EXPECT_EQ(wall.grid.rows, s.rows);
    }
    std::uint64_t shown = pictures_shown();
    EXPECT_TRUE(run_until([&] { return pictures_shown() > shown; }));
}

TEST_F(WallKeys, ATileWithoutANewPictureForASecondIsMarked) {
    // Averages all colour bytes of tile 0's capture, so darkening shows as a lower number. It uses
    // EXPECT because ASSERT cannot return from a lambda that yields a value, and an empty capture
    // gives 0 instead of a division by zero.
    auto mean_of_tile = [&] {
        ScreenshotJob job;
        std::string error;
        EXPECT_TRUE(wall_capture_tile(wall, 0, job, error)) << error;
        double sum = 0;
        for (std::uint8_t v : job.rgb) sum += v;
        return job.rgb.empty() ? 0.0 : sum / static_cast<double>(job.rgb.size());
    };
    Tile &tile = wall.tiles[0];
    // The set-up waits for any tile's first picture; this one needs its own,
    // which on a loaded machine can come later.
    ASSERT_TRUE(run_until([&] { return tile.hasPicture; }));
    const double live = mean_of_tile();
    const FeedClock::time_point last = tile.lastPictureAt;
    // Moving the time stamp back makes the tile stale at once, without waiting. The test runs no
    // frames before the capture, as a new picture would refresh the stamp.
    tile.lastPictureAt = FeedClock::now() - kNoSignalAfter - std::chrono::milliseconds(100);
    const double stale = mean_of_tile();
    EXPECT_LT(stale, live * 0.75) << "the stale tile is not darkened";
    // Paused feeding starves every tile: no mark then.
    feeder_set_paused(wall.feeder, true);
    // The stamp is still the old one here, so only the pause can have removed the mark. The mean
    // must return to within 5 % of the live one.
    EXPECT_NEAR(mean_of_tile(), live, live * 0.05);
    feeder_set_paused(wall.feeder, false);
    tile.lastPictureAt = last;
}

TEST_F(WallKeys, HostAndLibraryCountTheSamePictures) {
    run_for(500);
    for (const Tile &t : wall.tiles) {
        std::int32_t waits = 0;
        ASSERT_EQ(Deco_GetChannelOption(t.channel, DECO_OPTION_WAIT_FOR_INTRA, &waits), 0);
        EXPECT_EQ(waits, 1);
        DecoChannelStats s{};
        s.size = sizeof s;
        ASSERT_EQ(Deco_GetChannelStats(t.channel, &s), 0);
        // Both counts advance only while frames run, and none run inside this loop, so they must
        // agree exactly.
        EXPECT_EQ(s.picturesHandedOut, t.handedOut);
        EXPECT_EQ(s.picturesDropped, 0u);
        // May be larger, since delivered pictures can still be waiting in the ring.
        EXPECT_GE(s.picturesDelivered, t.handedOut);
    }
}

TEST_F(WallKeys, VolumeStatusFullTileScreenshotAndQuit) {
    // A known start for steps of 0x1000: one up gives 0x9000, two down give 0x7000.
    wall.volume = 0x8000;
    press(SDLK_PLUS);
    EXPECT_EQ(wall.volume, 0x9000);
    press(SDLK_KP_MINUS);
    press(SDLK_MINUS);
    EXPECT_EQ(wall.volume, 0x7000);
    // From 0x7000 the ninth press would reach 0x10000, so twenty presses show that the volume
    // stops at 0xFFFF instead of wrapping.
    for (int i = 0; i < 20; ++i) press(SDLK_EQUALS);
    EXPECT_EQ(wall.volume, 0xFFFF);

    press(SDLK_i);
    EXPECT_TRUE(wall.showStatus);
    for (SDL_Keycode help : {SDLK_h, SDLK_F1, SDLK_QUESTION}) {
        press(help);
        EXPECT_TRUE(wall.showHelp) << help;
        press(help);
        EXPECT_FALSE(wall.showHelp) << help;
    }
    // The question mark as a keyboard may report it: the slash key with Shift held.
    press(SDLK_SLASH, KMOD_LSHIFT);
    EXPECT_TRUE(wall.showHelp);

    // f twice brings the wall back at the window's size from before.
    int w = 0, h = 0;
    SDL_GetWindowSize(wall.window, &w, &h);
    press(SDLK_f);
    EXPECT_TRUE(wall.fullTile);
    press(SDLK_f);
    EXPECT_FALSE(wall.fullTile);
    int backW = 0, backH = 0;
    SDL_GetWindowSize(wall.window, &backW, &backH);
    EXPECT_EQ(backW, w);
    EXPECT_EQ(backH, h);

    // s and S number their files after --screenshot FILE, which they leave alone.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "deco-wall-keys-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    wall.screenshotPath = (folder / "wall.png").string();
    press(SDLK_s);
    press(SDLK_s);
    // Moves the selection from tile 0 to tile 1, which gives the next file its "tile1" name.
    press(SDLK_RIGHT);
    press(SDLK_s, KMOD_LSHIFT);
    // The files have to be finished before their existence and sizes are looked at.
    screenshot_wait(wall.shots);
    EXPECT_FALSE(std::filesystem::exists(folder / "wall.png"));
    // file_size throws when the file is missing, which also fails the test.
    EXPECT_GT(std::filesystem::file_size(folder / "wall-001.png"), 1000u);
    EXPECT_GT(std::filesystem::file_size(folder / "wall-002.png"), 1000u);
    // The selected tile at its picture's size.
    const std::filesystem::path tile = folder / "wall-tile1-001.png";
    ASSERT_TRUE(std::filesystem::exists(tile));
    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(read_file_bytes(tile.string(), png, error)) << error;
    // PNG stores numbers with the high byte first. After the 8-byte signature and the 8 bytes of
    // IHDR length and type, the width is at byte 16 and the height at byte 20.
    auto be32 = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(be32(16), static_cast<int>(readers[1].width));
    EXPECT_EQ(be32(20), static_cast<int>(readers[1].height));
    std::filesystem::remove_all(folder);

    // Comes last because run_for draws nothing more once quit is set.
    press(SDLK_q);
    EXPECT_TRUE(wall.quit);
}

}  // namespace
}  // namespace dtool
