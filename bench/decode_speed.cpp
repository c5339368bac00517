// Whole-stream decoding speed through the public interface.
//   deco_decode_speed STREAM.dstream... [--passes N]
//     Each stream on one channel with no picture ring (bufNum 0), every unit
//     fed through Deco_PutStreamData; pictures per second and microseconds
//     per picture from the median pass.
//   deco_decode_speed STREAM.dstream... --channels C [--threads T[,T...]]
//                     [--pictures N] [--ring SLOTS] [--passes N]
//     The wall: C channels (channel c plays stream c modulo the number of
//     streams) fed by T host threads, each thread taking every T-th channel
//     and handing them one unit each in turn, as a host does, taking the
//     due picture after each unit. For each T: aggregate pictures per
//     second, the speed-up over one thread (when 1 is among the counts),
//     process CPU time per picture, and the cores the run had (CPU time
//     over wall time: below T, the machine's other work held the rest, or
//     the threads waited on each other). The thread counts run in turn
//     within each pass, in alternating order; every figure is a median.
// Whether the units carry audio is the stream's affair: the line names the
// audio the library decoded (ADPCM, PCM or none).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deco/deco.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "stream_file.h"

namespace {

struct Options {
    std::vector<std::string> paths;
    int passes = 5;
    int channels = 0;  // 0: one stream at a time
    std::vector<int> threads{1};
    int pictures = 0;  // 0: every unit
    int ringSlots = 10;
};

const char *audio_name(int channel) {
    const DecoPlayer *player = Deco_GetParam(channel);
    if (player->audioFrameCount == 0) return "none";
    return player->audioKind == 1 ? "adpcm" : "pcm";
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool feed(int channel, const std::vector<std::uint8_t> &unit) {
    return Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())) == 0;
}

int single_streams(const Options &o, const std::vector<dtool::StreamFile> &streams) {
    for (std::size_t s = 0; s < streams.size(); ++s) {
        const dtool::StreamFile &stream = streams[s];
        std::vector<double> times;
        const char *audio = "none";
        for (int pass = 0; pass <= o.passes; ++pass) {
            const int channel =
                Deco_CreatePlayer(int(stream.width), int(stream.height), int(stream.frameRate), 0, 0);
            if (channel < 0) return 1;
            bool ok = true;
            const auto start = std::chrono::steady_clock::now();
            for (const auto &unit : stream.units) ok = feed(channel, unit) && ok;
            const double seconds = dbench::seconds_since(start);
            audio = audio_name(channel);
            Deco_DeletePlayer(channel);
            if (!ok) {
                std::fprintf(stderr, "deco_decode_speed: %s: the library refused a unit\n", o.paths[s].c_str());
                return 1;
            }
            if (pass > 0) times.push_back(seconds);  // the first pass warms the caches
        }
        const double perPicture = dbench::median(times) / double(stream.units.size());
        std::printf("%s %ux%u pictures=%zu audio=%s passes=%d pictures/s=%.1f us/picture=%.2f megapixels/s=%.2f\n",
                    o.paths[s].c_str(), stream.width, stream.height, stream.units.size(), audio, o.passes,
                    1 / perPicture, perPicture * 1e6, double(stream.width) * stream.height / perPicture / 1e6);
    }
    return 0;
}

struct WallRun {
    double seconds;
    double cpuSeconds;
};

// One run of the wall on the open channels with `threads` feeding threads.
WallRun run_wall(const std::vector<int> &channels, const std::vector<const dtool::StreamFile *> &streamOf,
                 int pictures, int threads, std::atomic<int> &failures) {
    std::atomic<bool> go{false};
    std::vector<std::thread> hosts;
    for (int t = 0; t < threads; ++t) {
        hosts.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int u = 0; u < pictures; ++u) {
                for (std::size_t c = std::size_t(t); c < channels.size(); c += std::size_t(threads)) {
                    if (!feed(channels[c], streamOf[c]->units[std::size_t(u)])) ++failures;
                    std::uint8_t *picture = nullptr;
                    Deco_GetPicture(channels[c], &picture);
                }
            }
        });
    }
    const double cpuStart = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (auto &host : hosts) host.join();
    return {dbench::seconds_since(start), cpu_seconds() - cpuStart};
}

int wall(const Options &o, const std::vector<dtool::StreamFile> &streams) {
    std::vector<int> channels;
    std::vector<const dtool::StreamFile *> streamOf;
    std::size_t pictures = o.pictures > 0 ? std::size_t(o.pictures) : SIZE_MAX;
    for (int c = 0; c < o.channels; ++c) {
        const dtool::StreamFile &stream = streams[std::size_t(c) % streams.size()];
        const int channel = Deco_CreatePlayer(int(stream.width), int(stream.height), int(stream.frameRate),
                                              o.ringSlots, 1);
        if (channel < 0) {
            std::fprintf(stderr, "deco_decode_speed: channel %d could not be opened\n", c);
            return 1;
        }
        channels.push_back(channel);
        streamOf.push_back(&stream);
        if (stream.units.size() < pictures) pictures = stream.units.size();
    }
    std::atomic<int> failures{0};
    // One untimed round: every channel's memory touched once.
    run_wall(channels, streamOf, int(pictures), 1, failures);

    const std::size_t counts = o.threads.size();
    std::vector<std::vector<double>> times(counts), cpu(counts), speedups(counts), cores(counts);
    for (int pass = 0; pass < o.passes; ++pass) {
        std::vector<double> seconds(counts);
        for (std::size_t k = 0; k < counts; ++k) {
            const std::size_t i = pass % 2 == 0 ? k : counts - 1 - k;
            const WallRun run = run_wall(channels, streamOf, int(pictures), o.threads[i], failures);
            seconds[i] = run.seconds;
            times[i].push_back(run.seconds);
            cpu[i].push_back(run.cpuSeconds);
            cores[i].push_back(run.cpuSeconds / run.seconds);
        }
        for (std::size_t i = 0; i < counts; ++i) {
            for (std::size_t j = 0; j < counts; ++j) {
                if (o.threads[j] == 1) speedups[i].push_back(seconds[j] / seconds[i]);
            }
        }
    }
    if (failures.load() != 0) {
        std::fprintf(stderr, "deco_decode_speed: the library refused %d units\n", failures.load());
        return 1;
    }
    const double total = double(pictures) * double(channels.size());
    for (std::size_t i = 0; i < counts; ++i) {
        std::printf("wall %ux%u channels=%zu threads=%d pictures=%.0f audio=%s passes=%d pictures/s=%.1f", streams[0].width,
                    streams[0].height, channels.size(), o.threads[i], total, audio_name(channels[0]), o.passes,
                    total / dbench::median(times[i]));
        if (!speedups[i].empty()) std::printf(" speedup=%.2f", dbench::median(speedups[i]));
        std::printf(" cpu_us/picture=%.2f cores=%.2f\n", dbench::median(cpu[i]) / total * 1e6, dbench::median(cores[i]));
    }
    return 0;
}

bool parse_options(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--passes" && hasValue) {
            o.passes = std::atoi(argv[++i]);
        } else if (arg == "--channels" && hasValue) {
            o.channels = std::atoi(argv[++i]);
        } else if (arg == "--pictures" && hasValue) {
            o.pictures = std::atoi(argv[++i]);
        } else if (arg == "--ring" && hasValue) {
            o.ringSlots = std::atoi(argv[++i]);
        } else if (arg == "--threads" && hasValue) {
            o.threads.clear();
            for (const char *p = argv[++i]; *p;) {
                char *end = nullptr;
                const long t = std::strtol(p, &end, 10);
                if (end == p || t < 1) return false;
                o.threads.push_back(int(t));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            o.paths.push_back(arg);
        }
    }
    return !o.paths.empty() && o.passes >= 1 && o.channels >= 0 && o.channels <= 64 && !o.threads.empty() &&
           o.ringSlots >= 0;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parse_options(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: deco_decode_speed STREAM.dstream... [--passes N]\n"
                     "       deco_decode_speed STREAM.dstream... --channels C [--threads T[,T...]]\n"
                     "                         [--pictures N] [--ring SLOTS] [--passes N]\n");
        return 2;
    }
    std::vector<dtool::StreamFile> streams(o.paths.size());
    for (std::size_t s = 0; s < o.paths.size(); ++s) {
        std::vector<std::uint8_t> image;
        std::string error;
        if (!dtool::read_file_bytes(o.paths[s], image, error) || !dtool::parse_stream_file(image, streams[s], error)) {
            std::fprintf(stderr, "deco_decode_speed: %s: %s\n", o.paths[s].c_str(), error.c_str());
            return 1;
        }
        // A damaged file would be timed on part of its units.
        if (streams[s].damaged) {
            std::fprintf(stderr, "deco_decode_speed: %s: %s\n", o.paths[s].c_str(), streams[s].damage.c_str());
            return 1;
        }
        if (streams[s].units.empty()) {
            std::fprintf(stderr, "deco_decode_speed: %s: no units\n", o.paths[s].c_str());
            return 1;
        }
    }
    if (Deco_Init() != 0) return 1;
    const int status = o.channels > 0 ? wall(o, streams) : single_streams(o, streams);
    Deco_Clear();
    return status;
}
