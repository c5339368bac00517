// Soak run: 64 channels on 8 host threads decode synthetic streams in a loop
// with audio on, the picture ring in use and garbage units mixed in. Every
// decoded picture and the audio frames decoded with it must equal those of a
// single-threaded run of the same stream, and the resident memory must not
// grow.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "deco/deco.h"
#include "support/synthetic_stream.h"

namespace {

using deco_test::Unit;

struct Stream {
    deco_test::SyntheticStreamOptions options;
    std::vector<Unit> units;
    std::vector<std::uint64_t> digests;  // of the picture and audio each unit decodes to
};

std::uint64_t fnv1a(std::uint64_t h, const std::uint8_t *p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The last picture and the PCM frames of its unit, which follow it in the
// channel's store.
std::uint64_t last_unit_digest(int channel, const deco_test::SyntheticStreamOptions &o) {
    std::uint8_t *picture = nullptr;
    Deco_GetLastPicture(channel, &picture);
    if (!picture) return 0;
    const std::uint64_t h = fnv1a(1469598103934665603ull, picture, std::size_t(3 * o.width * o.height / 2));
    return fnv1a(h, Deco_GetParam(channel)->currentStore.pcm, std::size_t(o.audioFramesPerUnit * 640));
}

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// Digests of a stream decoded alone on a new channel.
void record_reference(Stream &s) {
    const int channel = Deco_CreatePlayer(s.options.width, s.options.height, 25, 0, 0);
    for (const Unit &unit : s.units) {
        Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size()));
        s.digests.push_back(last_unit_digest(channel, s.options));
    }
    Deco_DeletePlayer(channel);
}

struct Totals {
    std::atomic<long> units{0};
    std::atomic<long> mismatches{0};
    std::atomic<int> warmedUp{0};
};

struct Channel {
    int index;
    const Stream *stream;
    std::size_t next;
    bool playing;
};

// Puts the channel's next unit, checks the picture and audio it decodes to
// against the single-threaded run, and takes a picture from the ring as a
// display would. A playing channel starts its audio again with its stream,
// which starts its ADPCM decoder afresh as on the new channel of that run.
void deliver_next_unit(Channel &ch, Totals &totals) {
    const Stream &s = *ch.stream;
    const Unit &unit = s.units[ch.next];
    if (ch.next == 0 && ch.playing) Deco_PlayAudio(ch.index);
    Deco_PutStreamData(ch.index, unit.data(), std::int32_t(unit.size()));
    if (last_unit_digest(ch.index, s.options) != s.digests[ch.next]) {
        ++totals.mismatches;
    }
    std::uint8_t *shown = nullptr;
    Deco_GetPicture(ch.index, &shown);
    ch.next = (ch.next + 1) % s.units.size();
    ++totals.units;
}

void run_host_thread(int first, int count, const std::vector<Stream> &streams, double seconds, Totals &totals) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<Channel> channels;
    for (int c = first; c < first + count; ++c) {
        const Stream &s = streams[std::size_t(c) % streams.size()];
        const int index = Deco_CreatePlayer(s.options.width, s.options.height, 25, 8, 2);
        if (index < 0) {
            std::fprintf(stderr, "soak: channel %d could not be created\n", c);
            std::exit(1);
        }
        // Every ADPCM channel plays, so that its decoder state can start
        // over with its stream; of the others every second one.
        const bool playing = s.options.adpcm || c % 2 == 0;
        channels.push_back({index, &s, 0, playing});
    }
    // Until every channel's input buffer has wrapped once, its pages are
    // still being touched for the first time; memory is measured after that.
    for (Channel &ch : channels) {
        std::uint8_t *area = nullptr;
        std::int32_t previous = -1, offset = 0;
        while ((offset = Deco_GetUnuseBuffer(ch.index, &area)) > previous &&
               std::chrono::steady_clock::now() < end) {
            previous = offset;
            deliver_next_unit(ch, totals);
        }
    }
    ++totals.warmedUp;
    std::uint32_t seed = std::uint32_t(first + 1);
    while (std::chrono::steady_clock::now() < end) {
        for (Channel &ch : channels) {
            seed = seed * 1664525u + 1013904223u;
            if (seed % 61 == 0) {
                // Garbage, then the stream starts again at an intra picture,
                // which overwrites every pixel of the picture.
                const Unit garbage = deco_test::make_garbage_unit(seed, 64 + seed % 2000);
                Deco_PutStreamData(ch.index, garbage.data(), std::int32_t(garbage.size()));
                ch.next = 0;
                continue;
            }
            deliver_next_unit(ch, totals);
        }
    }
    for (Channel &ch : channels) {
        Deco_StopAudio(ch.index);
        Deco_DeletePlayer(ch.index);
    }
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 10;
    int threads = 8, channelsTotal = 64;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--channels")) channelsTotal = std::atoi(argv[i + 1]);
    }
    if (threads < 1 || channelsTotal < threads || channelsTotal > 64) {
        std::fprintf(stderr, "usage: deco_soak [--seconds S] [--threads T] [--channels C <= 64]\n");
        return 2;
    }
    if (Deco_Init() != 0) {
        std::fprintf(stderr, "soak: Deco_Init failed\n");
        return 1;
    }
    // Sizes that are multiples of 16, so an intra picture covers every pixel.
    std::vector<Stream> streams(3);
    const struct {
        int width, height, pictures, intraPeriod;
        bool adpcm;
        int audioFrames;
    } kinds[3] = {{176, 144, 24, 8, true, 1}, {352, 288, 16, 8, false, 2}, {64, 48, 30, 10, true, 3}};
    for (int k = 0; k < 3; ++k) {
        deco_test::SyntheticStreamOptions &o = streams[std::size_t(k)].options;
        o.width = kinds[k].width;
        o.height = kinds[k].height;
        o.pictures = kinds[k].pictures;
        o.intraPeriod = kinds[k].intraPeriod;
        o.adpcm = kinds[k].adpcm;
        o.audioFramesPerUnit = kinds[k].audioFrames;
        o.seed = std::uint32_t(k + 1);
    }
    for (Stream &s : streams) {
        s.units = deco_test::make_synthetic_stream(s.options);
        record_reference(s);
    }

    Totals totals;
    const long residentStart = resident_kib();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> hosts;
    const int perThread = channelsTotal / threads;
    for (int t = 0; t < threads; ++t) {
        const int first = t * perThread;
        const int count = t == threads - 1 ? channelsTotal - first : perThread;
        hosts.emplace_back(run_host_thread, first, count, std::cref(streams), seconds, std::ref(totals));
    }
    // Memory while every channel runs: once all have warmed up, and near the end.
    while (totals.warmedUp.load() < threads && std::chrono::steady_clock::now() - start <
                                                   std::chrono::duration<double>(seconds * 0.5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long residentEarly = resident_kib();
    std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(seconds * 0.95)));
    const long residentLate = resident_kib();
    for (auto &host : hosts) host.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long residentEnd = resident_kib();
    Deco_Clear();

    std::printf("soak: %d channels on %d threads for %.1f s: %ld units, %.0f units/s\n", channelsTotal, threads,
                elapsed, totals.units.load(), double(totals.units.load()) / elapsed);
    std::printf("soak: resident memory %ld KiB before the channels, %ld KiB early in the run, %ld KiB late in "
                "the run, %ld KiB after\n",
                residentStart, residentEarly, residentLate, residentEnd);
    std::printf("soak: %ld units decode to other pictures or audio than in the single-threaded run\n",
                totals.mismatches.load());
    // Decoding allocates nothing: memory stays flat while the channels run
    // and returns to its start once they are deleted.
    bool grew = residentLate - residentEarly > 4 * 1024 || residentEnd - residentStart > 16 * 1024;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so memory grows by design.
    std::printf("soak: memory not judged under AddressSanitizer\n");
    grew = false;
#endif
    if (grew) std::printf("soak: resident memory grew\n");
    return totals.mismatches.load() == 0 && !grew ? 0 : 1;
}
