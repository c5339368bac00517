// Writes the seed corpus: the synthetic test streams in the input layout of
// each fuzz target. Usage: fuzz_make_seeds CORPUS_DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/synthetic_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void write_file(const std::filesystem::path &path, const Bytes &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void put_u16(Bytes &out, std::size_t value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// fuzz_stream: size index, slots, delay, rate, flags, then (length, unit)...
Bytes stream_input(std::uint8_t sizeIndex, const std::vector<deco_test::Unit> &units, std::uint8_t flags) {
    Bytes out = {sizeIndex, 3, 1, 25, flags};
    for (const auto &unit : units) {
        put_u16(out, unit.size());
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    struct Stream {
        const char *name;
        std::uint8_t sizeIndex;
        int width, height;
        bool adpcm;
    };
    const Stream streams[] = {{"qcif_adpcm", 0, 176, 144, true},
                              {"qcif_pcm", 0, 176, 144, false},
                              {"w180_adpcm", 3, 180, 100, true},
                              {"tiny_pcm", 4, 16, 16, false}};
    for (const Stream &s : streams) {
        deco_test::SyntheticStreamOptions options;
        options.width = s.width;
        options.height = s.height;
        options.pictures = 4;
        options.intraPeriod = 3;
        options.adpcm = s.adpcm;
        const auto units = deco_test::make_synthetic_stream(options);
        write_file(dir / "fuzz_stream" / s.name, stream_input(s.sizeIndex, units, s.adpcm ? 3 : 2));
        // The same units through the in-place path of the call sequence target:
        // op 10 (GetUnuseBuffer + PutStreamData) after creating channel 0.
        Bytes api = {3, 0, 0, 0, 25, 0, 0, 0, 3, 1};
        api[0] = 3;  // index byte: 3 - 3 = channel 0
        api[1] = 0;  // op 0: create
        for (const auto &unit : units) {
            api.push_back(3);
            api.push_back(10);
            put_u16(api, unit.size());
            api.insert(api.end(), unit.begin(), unit.end());
            api.push_back(3);
            api.push_back(7);
            api.push_back(1);
        }
        write_file(dir / "fuzz_api" / s.name, api);
        Bytes adpcm = {1};
        for (const auto &unit : units) adpcm.insert(adpcm.end(), unit.begin(), unit.end());
        write_file(dir / "fuzz_adpcm" / s.name, adpcm);
    }
    write_file(dir / "fuzz_lifecycle" / "create_resize", Bytes{1, 2, 0, 1, 2, 0, 3, 0, 2, 5, 0, 1, 1, 2, 0, 1, 2});
    write_file(dir / "fuzz_lifecycle" / "init_failure", Bytes{41, 0, 0, 0, 0, 0});
    std::printf("seed corpus written to %s\n", dir.string().c_str());
    return 0;
}
