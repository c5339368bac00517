// A host whose sound output fails while a channel plays: ALSA's file plugin
// writes into a pipe whose reader exits ("pipe"), or into a device that is
// full ("full"). The host must live on (a write to the closed pipe must not
// raise SIGPIPE in it), every unit must still decode, and nothing may be
// printed. Exits 0 when all of that holds.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "deco/deco.h"
#include "support/bit_writer.h"
#include "support/unit_writer.h"

namespace {

namespace fs = std::filesystem;

int fail(const std::string &what) {
    std::fprintf(stdout, "FAIL: %s\n", what.c_str());
    return 1;
}

// An inter picture of one macroblock that is not coded, then 15 PCM frames
// of a tone, so the output has something to write.
std::vector<std::uint8_t> pcm_unit() {
    deco_test::BitWriter w;
    deco_test::PictureHeader header;
    header.inter = 1;
    deco_test::write_picture_start(w, header);
    w.code("1");
    w.byte(0x80 + 15);
    for (int sample = 0; sample < 15 * 320; ++sample) {
        const auto value = std::uint16_t(sample % 40 < 20 ? 8000 : -8000);
        w.byte(std::uint8_t(value & 0xFF)).byte(std::uint8_t(value >> 8));
    }
    return w.bytes();
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "pipe" && mode != "full") return fail("usage: failing_output_host pipe|full");
    const fs::path dir = fs::temp_directory_path() / ("deco-failing-output-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string file = mode == "pipe" ? "|head -c 4000 > /dev/null" : "/dev/full";
    std::ofstream(dir / "asound.conf") << "pcm.!default {\n  type file\n  slave.pcm { type null }\n"
                                       << "  file \"" << file << "\"\n  format \"raw\"\n}\n";
    setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);

    // Whatever the library or ALSA print goes to a file that must stay empty.
    const fs::path printed = dir / "stderr.txt";
    std::fflush(stderr);
    const int savedStderr = dup(2);
    const int capture = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 2);
    close(capture);

    int status = 0;
    constexpr int kUnits = 25;
    if (Deco_Init() != 0) status = fail("Deco_Init");
    const int channel = status == 0 ? Deco_CreatePlayer(16, 16, 25, 0, 0) : -1;
    if (status == 0 && (channel < 0 || Deco_PlayAudio(channel) != 0)) status = fail("channel");
    const auto unit = pcm_unit();
    // 2.5 s of units, long after the pipe's reader has gone.
    for (int u = 0; u < kUnits && status == 0; ++u) {
        if (Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())) != 0) status = fail("a unit refused");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    DecoChannelStats stats{};
    stats.size = sizeof stats;
    if (status == 0 && Deco_GetChannelStats(channel, &stats) != 0) status = fail("Deco_GetChannelStats");
    if (status == 0 && (stats.picturesDecoded != kUnits || stats.audioFramesPlayed == 0))
        status = fail("decoding stopped: " + std::to_string(stats.picturesDecoded) + " pictures");
    Deco_Clear();

    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    std::ifstream in(printed);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (status == 0 && !text.empty()) status = fail("printed:\n" + text);
    fs::remove_all(dir);
    if (status == 0) std::printf("the host lived, %d units decoded, nothing printed\n", kUnits);
    return status;
}
