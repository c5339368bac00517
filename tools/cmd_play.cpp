/*
 * Plays stream files side by side in one window and prints counters when it ends. The command's
 * options are bound to a PlayOptions, which the run function checks for combinations that single
 * option checks cannot see. It then opens one reader per tile, describes the wall in a WallConfig
 * and draws frames until the user quits, the time is up or the streams have ended. The wall keeps
 * pointers to the readers, so they must stay in place and open until it is closed.
 */
#include "cmd_play.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "sound_probe.h"
#include "stream_check.h"
#include "stream_file.h"
#include "wall.h"

namespace dtool {

namespace {

// Status 2 marks a usage mistake; failures while opening or running give 1.
int usage(const std::string &message) {
    std::fprintf(stderr, "deco play: %s (see deco help play)\n", message.c_str());
    return 2;
}

// The file's name without its folder and .dstream, for the tile's label.
std::string label_of(const std::string &path) {
    // Without a slash the whole path is the name: both "/a/cam1.dstream" and "cam1.dstream" end as
    // "cam1".
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const std::string extension = ".dstream";
    // The strict comparison keeps a file called just ".dstream" from getting an empty label.
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        name.resize(name.size() - extension.size());
    }
    return name;
}

double seconds_of(std::int64_t nanos) { return static_cast<double>(nanos) / 1e9; }

// Has to run before wall_close, since it reads the tiles, the feeder's counters and the status of
// the channels. Most figures are sums over the tiles; lateness and backlog are the worst single
// tile.
void print_summary(const Wall &wall, double seconds, std::int64_t cpuNanos) {
    std::uint64_t fed = 0, shown = 0, refused = 0, dropped = 0, overruns = 0, skipped = 0, drift = 0;
    std::int64_t decode = 0, late = 0;
    int backlog = 0;
    for (std::size_t i = 0; i < wall.tiles.size(); ++i) {
        // Feeder channels and tiles share one index, so entry i of both describes the same tile.
        const FeedChannel &feed = *wall.feeder.channels[i];
        fed += feed.unitsFed.load();
        refused += feed.unitsRefused.load();
        decode += feed.decodeNanos.load();
        late = std::max(late, feed.maxLateUnits.load());
        shown += wall.tiles[i].handedOut;
        backlog = std::max(backlog, wall.tiles[i].maxWaiting);
        StatusView s;
        // A channel whose status cannot be read adds nothing to the library's counts, while its
        // feeding counts are still included.
        if (read_status(wall.tiles[i].channel, s)) {
            dropped += s.dropped;
            overruns += s.overruns;
            skipped += s.skippedBusy;
            drift += s.driftCorrections;
        }
    }
    std::fprintf(stderr,
                 "deco play: %s, %.1f s, %llu units fed (%llu refused), %llu pictures shown\n"
                 "deco play: CPU %.2f s: decoding %.2f s, conversion %.2f s, drawing %.2f s (renderer %s)\n"
                 "deco play: largest ring backlog %d pictures, feeding late by at most %lld units\n"
                 "deco play: library counts %llu pictures dropped, %llu ring overruns, %llu skipped while the ring "
                 "was replaced, %llu drift corrections\n",
                 count_of(wall.tiles.size(), "channel", "channels").c_str(), seconds, static_cast<unsigned long long>(fed),
                 static_cast<unsigned long long>(refused), static_cast<unsigned long long>(shown),
                 seconds_of(cpuNanos), seconds_of(decode), seconds_of(wall.cpu.convertNanos),
                 seconds_of(wall.cpu.drawNanos), wall.rendererName.c_str(), backlog, static_cast<long long>(late),
                 static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(overruns),
                 static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(drift));
}

}  // namespace

// CLI11 stores references to the fields of o and fills them during parsing, so o must outlive the
// parse.
CLI::App *add_play_command(CLI::App &app, PlayOptions &o) {
    CLI::App *cmd = app.add_subcommand("play", "Show streams live in one window, a tile per channel, as a host does");
    cmd->add_option("input", o.inputs, "stream files (.dstream)")->required();
    cmd->add_option("--grid", o.grid, "tiles across and down, CxR (default: the squarest that fits)");
    cmd->add_option("--channels", o.channels, "channels to show; the inputs are repeated to fill them")
        ->check(CLI::Range(1, 64));
    cmd->add_option("--threads", o.threads, "feeding threads (default: the number of cores, at most 8)")
        ->check(CLI::Range(1, 64));
    // The upper bound 998 is the largest slot count, 1000, less the two that run_play requires on
    // top of the delay.
    cmd->add_option("--delay", o.delay, "playout delay in pictures")->check(CLI::Range(1, 998));
    cmd->add_option("--slots", o.slots, "picture ring slots per channel")->check(CLI::Range(2, 1000));
    cmd->add_option("--audio", o.audio, "tile whose audio plays first")->check(CLI::Range(0, 63));
    cmd->add_flag("--loop", o.loop, "start each stream again at its end");
    cmd->add_option("--seconds", o.seconds, "stop after this many seconds")->check(CLI::NonNegativeNumber);
    cmd->add_option("--screenshot", o.screenshot,
                    "PNG of the window written at the end; the s and S keys write FILE-001.png, FILE-tile3-001.png, ...");
    cmd->add_flag("--no-wait-for-intra", o.noWaitForIntra,
                  "show every picture; by default a tile holds its last good picture after a damaged unit until an "
                  "intra picture");
    std::string footer = "Example:\n  deco play cam1.dstream cam2.dstream --channels 16 --loop\nKeys (h shows them):\n";
    for (const char *line : kWallKeyHelp) footer += std::string("  ") + line + "\n";
    // Each key line adds a newline; the last one is dropped.
    footer.pop_back();
    cmd->footer(footer);
    return cmd;
}

// Checks all options before opening a file. Returns 2 for bad usage, 1 when a stream, the wall or
// the final screenshot fails, and 0 otherwise.
int run_play(const PlayOptions &o) {
    // Without --channels each input gets one tile. With fewer channels than inputs, the inputs at
    // the end are not shown.
    int channels = o.channels > 0 ? o.channels : static_cast<int>(o.inputs.size());
    // The range check on --channels does not cover the number of files given, so the limit is
    // applied here as well.
    if (channels > 64) return usage(std::to_string(channels) + " inputs; at most 64 channels");
    Grid grid = grid_for(channels);
    // A given grid replaces the default one; it may have more tiles than channels but not fewer.
    if (!o.grid.empty() && !parse_grid(o.grid, grid)) return usage("--grid '" + o.grid + "' is not CxR");
    if (grid.columns * grid.rows < channels) {
        return usage("--grid " + o.grid + " has fewer than " + std::to_string(channels) + " tiles");
    }
    // With 10 slots the longest accepted delay is 8. Each option can be within its own range while
    // the pair is not.
    if (o.delay > o.slots - 2) {
        return usage("--delay " + std::to_string(o.delay) + " with " + std::to_string(o.slots) +
                     " slots would never show a picture; at most slots - 2");
    }
    // Tiles are numbered from 0, so 4 channels allow 0 to 3.
    if (o.audio >= channels) return usage("--audio " + std::to_string(o.audio) + " is not a tile");

    // Every tile reads its file with a reader of its own, so that the file
    // is never held in memory; the copies of one file start staggered.
    std::vector<StreamReader> readers(static_cast<std::size_t>(channels));
    // Goes over all readers, including those not opened yet when an earlier one fails, so
    // stream_close has to accept a reader in its initial state.
    auto close_readers = [&readers] {
        for (StreamReader &r : readers) stream_close(r);
    };
    const int fileCount = static_cast<int>(o.inputs.size());
    for (int i = 0; i < channels; ++i) {
        StreamReader &reader = readers[static_cast<std::size_t>(i)];
        // Files are dealt out in turn: two files on five tiles give 0, 1, 0, 1, 0.
        const std::string &path = o.inputs[static_cast<std::size_t>(i % fileCount)];
        std::string error;
        bool opened = stream_open(reader, path, error);
        // The stream did open in this case; it is treated as a failure so that the shared exit
        // below reports it and closes the readers.
        if (opened && !reader.seekable) {
            error = "the wall reads its files again and again: give a file, not a pipe";
            opened = false;
        }
        if (!opened) {
            std::fprintf(stderr, "deco play: %s: %s\n", path.c_str(), error.c_str());
            close_readers();
            return 1;
        }
    }

    WallConfig config;
    config.grid = grid;
    config.delay = o.delay;
    config.slots = o.slots;
    config.audio = o.audio;
    config.loop = o.loop;
    config.waitForIntra = !o.noWaitForIntra;
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread.
    config.threads = o.threads > 0 ? o.threads : static_cast<int>(std::clamp(cores, 1u, 8u));
    for (int i = 0; i < channels; ++i) {
        StreamReader &reader = readers[static_cast<std::size_t>(i)];
        // Counts the tiles that show this file; the first channels % fileCount files get one more.
        // Five channels and two files give 3 copies and 2 copies.
        int copies = channels / fileCount + (i % fileCount < channels % fileCount ? 1 : 0);
        // The address stays valid because readers got its full size at the start and is not
        // resized.
        config.streams.push_back(&reader);
        // i / fileCount is this tile's number among the copies of its file: with two files, tiles
        // 0, 2 and 4 are copies 0, 1 and 2.
        config.offsets.push_back(stagger_offset(reader.unitCount, i / fileCount, copies));
        config.labels.push_back(std::to_string(i) + "  " + label_of(o.inputs[static_cast<std::size_t>(i % fileCount)]));
    }

    Wall wall;
    wall.screenshotPath = o.screenshot;
    std::string error;
    if (wall_open(wall, config, error) != 0) {
        std::fprintf(stderr, "deco play: %s\n", error.c_str());
        close_readers();
        return 1;
    }
    wall.soundDevice = sound_device_available();
    if (!wall.soundDevice) std::fprintf(stderr, "deco play: warning: no sound device, playing silently\n");
    // Taken after the wall is open, so that the CPU time of starting up is not counted.
    const std::int64_t cpuAtStart = process_cpu_nanos();
    const auto limit = std::chrono::duration_cast<FeedClock::duration>(std::chrono::duration<double>(o.seconds));
    // The default value stands for "not all streams have finished yet".
    FeedClock::time_point endedAt{};
    while (!wall.quit) {
        wall_frame(wall);
        FeedClock::time_point now = FeedClock::now();
        // With a time limit the window stays open until it runs out, even if the streams end
        // sooner.
        if (o.seconds > 0 && now - wall.started >= limit) break;
        // Without a time limit the wall closes a second after the last unit.
        if (o.seconds <= 0 && feeder_all_finished(wall.feeder)) {
            if (endedAt == FeedClock::time_point{}) endedAt = now;
            if (now - endedAt >= std::chrono::seconds(1)) break;
        }
    }
    // Measured before the screenshot, so that writing it does not lengthen the reported time.
    double seconds = std::chrono::duration<double>(FeedClock::now() - wall.started).count();
    std::int64_t cpu = process_cpu_nanos() - cpuAtStart;
    int status = 0;
    if (!o.screenshot.empty()) {
        // Needs the wall still open. A failure changes the exit status, but the summary and the
        // closing still follow.
        if (wall_screenshot(wall, o.screenshot, error)) {
            std::fprintf(stderr, "deco play: wrote %s\n", o.screenshot.c_str());
        } else {
            std::fprintf(stderr, "deco play: %s: %s\n", o.screenshot.c_str(), error.c_str());
            status = 1;
        }
    }
    print_summary(wall, seconds, cpu);
    // The wall goes first because it was given pointers to the readers.
    wall_close(wall);
    close_readers();
    return status;
}

}  // namespace dtool
