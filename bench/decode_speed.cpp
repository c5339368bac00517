// Decodes a .dstream file through the public interface on one channel, N
// times over, with no picture ring (bufNum 0) and nothing written, and
// reports pictures and megapixels per second of the decoding alone, from
// the fastest pass (the others carry more of the machine's noise).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deco/deco.h>
#include <string>
#include <vector>

#include "stream_file.h"

namespace {

struct Timing {
    double fastestSeconds = 0;
    long long pictures = 0;
};

// One pass: opens a channel, feeds every unit, closes it. Only the feeding is timed.
bool decode_once(const dtool::StreamFile &stream, Timing &timing) {
    const int channel = Deco_CreatePlayer(int(stream.width), int(stream.height), int(stream.frameRate), 0, 0);
    if (channel < 0) return false;
    const auto started = std::chrono::steady_clock::now();
    for (const std::vector<std::uint8_t> &unit : stream.units) {
        if (Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())) != 0) {
            Deco_DeletePlayer(channel);
            return false;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (timing.pictures == 0 || seconds < timing.fastestSeconds) timing.fastestSeconds = seconds;
    timing.pictures = static_cast<long long>(stream.units.size());
    Deco_DeletePlayer(channel);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: deco_decode_speed FILE.dstream [PASSES]\n");
        return 2;
    }
    const int passes = argc == 3 ? std::atoi(argv[2]) : 10;
    std::vector<std::uint8_t> image;
    std::string error;
    dtool::StreamFile stream;
    if (!dtool::read_file_bytes(argv[1], image, error) || !dtool::parse_stream_file(image, stream, error)) {
        std::fprintf(stderr, "deco_decode_speed: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // A damaged file would be timed on part of its units.
    if (stream.damaged) {
        std::fprintf(stderr, "deco_decode_speed: %s: %s\n", argv[1], stream.damage.c_str());
        return 1;
    }
    if (passes < 1 || stream.units.empty()) {
        std::fprintf(stderr, "deco_decode_speed: nothing to decode\n");
        return 1;
    }
    if (Deco_Init() != 0) return 1;
    Timing timing;
    for (int pass = 0; pass < passes; ++pass) {
        if (!decode_once(stream, timing)) {
            std::fprintf(stderr, "deco_decode_speed: %s: the library refused the stream\n", argv[1]);
            Deco_Clear();
            return 1;
        }
    }
    Deco_Clear();
    const double pictureRate = double(timing.pictures) / timing.fastestSeconds;
    const double megapixelRate = pictureRate * double(stream.width) * double(stream.height) / 1e6;
    std::printf("%ux%u pictures=%lld passes=%d fastest=%.4fs pictures/s=%.1f megapixels/s=%.2f\n", stream.width,
                stream.height, timing.pictures, passes, timing.fastestSeconds, pictureRate, megapixelRate);
    return 0;
}
