// Two builds of the library on the same stream in one process, pass by pass
// in alternating order:
//   deco_builds_ab LIB_A LIB_B STREAM.dstream [ROUNDS]
// LIB_A and LIB_B are paths of libdeco.so files, loaded side by side; each
// round decodes every unit once with each, on a new channel without a
// picture ring, as deco_decode_speed does. Prints the median of B's speed
// over A's (A's time over B's, taken within each round) and its quartiles.
// Passes a few milliseconds apart see the same state of a shared machine,
// which runs of two processes a second apart do not: builds that differ
// by 1-2 % can be told apart here, and two copies of one build came out at
// 0.99-1.01 over 201 rounds of a 352 x 288 stream.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deco/deco.h>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "stream_file.h"

namespace {

// The entry points of one loaded build.
struct Build {
    decltype(&Deco_Init) init = nullptr;
    decltype(&Deco_Clear) clear = nullptr;
    decltype(&Deco_CreatePlayer) createPlayer = nullptr;
    decltype(&Deco_DeletePlayer) deletePlayer = nullptr;
    decltype(&Deco_PutStreamData) putStreamData = nullptr;
};

template <class Fn>
bool find_symbol(void *library, const char *name, Fn &fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}

// Loads the build at `path` apart from any other (RTLD_LOCAL, so that the
// two builds' symbols do not mix) and initialises it.
bool load_build(const char *path, Build &build, std::string &error) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        error = dlerror();
        return false;
    }
    if (!find_symbol(library, "Deco_Init", build.init) || !find_symbol(library, "Deco_Clear", build.clear) ||
        !find_symbol(library, "Deco_CreatePlayer", build.createPlayer) ||
        !find_symbol(library, "Deco_DeletePlayer", build.deletePlayer) ||
        !find_symbol(library, "Deco_PutStreamData", build.putStreamData)) {
        error = std::string(path) + " lacks the library's entry points";
        return false;
    }
    if (build.init() != 0) {
        error = std::string(path) + ": Deco_Init failed";
        return false;
    }
    return true;
}

// One pass over every unit on a new channel: the seconds taken, or -1.
double pass(const Build &build, const dtool::StreamFile &stream) {
    const int channel = build.createPlayer(int(stream.width), int(stream.height), int(stream.frameRate), 0, 0);
    if (channel < 0) return -1;
    double seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::uint8_t> &unit : stream.units) {
        if (build.putStreamData(channel, unit.data(), std::int32_t(unit.size())) != 0) seconds = -1;
    }
    if (seconds == 0) seconds = dbench::seconds_since(start);
    build.deletePlayer(channel);
    return seconds;
}

// The value a quarter (q 1) or three quarters (q 3) of the way up.
double quartile(std::vector<double> values, int q) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * std::size_t(q) / 4];
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: deco_builds_ab LIB_A LIB_B STREAM.dstream [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc == 5 ? std::atoi(argv[4]) : 41;
    if (rounds < 1) {
        std::fprintf(stderr, "deco_builds_ab: ROUNDS must be 1 or more\n");
        return 2;
    }
    std::vector<std::uint8_t> image;
    std::string error;
    dtool::StreamFile stream;
    Build a, b;
    if (!dtool::read_file_bytes(argv[3], image, error) || !dtool::parse_stream_file(image, stream, error) ||
        !load_build(argv[1], a, error) || !load_build(argv[2], b, error)) {
        std::fprintf(stderr, "deco_builds_ab: %s\n", error.c_str());
        return 1;
    }
    if (stream.damaged) {
        std::fprintf(stderr, "deco_builds_ab: %s: %s\n", argv[3], stream.damage.c_str());
        return 1;
    }
    // One untimed pass each first: page faults and the first touch of the tables.
    bool ok = pass(a, stream) > 0 && pass(b, stream) > 0;
    std::vector<double> ratios;
    for (int round = 0; round < rounds && ok; ++round) {
        double timeA, timeB;
        if (round % 2 == 0) {
            timeA = pass(a, stream);
            timeB = pass(b, stream);
        } else {
            timeB = pass(b, stream);
            timeA = pass(a, stream);
        }
        ok = timeA > 0 && timeB > 0;
        ratios.push_back(timeA / timeB);
    }
    a.clear();
    b.clear();
    if (!ok) {
        std::fprintf(stderr, "deco_builds_ab: a build refused the stream\n");
        return 1;
    }
    std::printf("%s B/A=%.4f quartiles=%.4f..%.4f rounds=%d\n", argv[3], dbench::median(ratios), quartile(ratios, 1),
                quartile(ratios, 3), rounds);
    return 0;
}
