// Writes the stream files that the host test decodes on every platform:
//   make_test_streams OUTPUT_FOLDER
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_units.h"

namespace {

using namespace deco_test;

void put_le32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

bool write_stream(const std::string &path, int width, int height, int rate,
                  const std::vector<std::vector<std::uint8_t>> &units) {
    std::vector<std::uint8_t> out = {'D', 'E', 'C', 'O', 'S', 'T', 'R', 'M'};
    put_le32(out, 1);
    put_le32(out, std::uint32_t(width));
    put_le32(out, std::uint32_t(height));
    put_le32(out, std::uint32_t(rate));
    for (const auto &unit : units) {
        put_le32(out, std::uint32_t(unit.size()));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

// Intra and inter pictures in turn, with PCM audio and an overlay that
// changes its title half-way.
std::vector<std::vector<std::uint8_t>> mixed_units(int width, int height, int count) {
    std::vector<std::vector<std::uint8_t>> units;
    Overlay first;
    Overlay second;
    second.title = "CHANNEL 2";
    second.date[5] = 6;
    SecondText text;
    text.x = 8;
    text.y = 16;
    text.text = "camera";
    for (int i = 0; i < count; ++i) {
        UnitPlan plan;
        plan.width = width;
        plan.height = height;
        plan.seed = i;
        plan.header.inter = i % 3 != 0;
        plan.header.quantiser = 4 + i;
        plan.header.value22 = 0x100 * std::uint32_t(i + 1);
        plan.header.value16 = 0x1234 + std::uint32_t(i);
        plan.pcmFrames = 1 + i % 15;
        plan.overlay = i < count / 2 ? &first : &second;
        if (i == 1) plan.secondText = &text;
        units.push_back(make_unit(plan));
    }
    return units;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = write_stream(folder + "/qcif_mixed.dstream", 176, 144, 25, mixed_units(176, 144, 8));
    // A width that is not a multiple of 16 and the largest picture area.
    ok &= write_stream(folder + "/odd_width.dstream", 180, 72, 10, mixed_units(180, 72, 4));
    ok &= write_stream(folder + "/d1_mixed.dstream", 720, 576, 25, mixed_units(720, 576, 3));

    // Units that are dropped or cut short between good ones: no picture
    // start, a unit ending inside its macroblocks, and an empty unit.
    std::vector<std::vector<std::uint8_t>> rough = mixed_units(176, 144, 3);
    const std::vector<std::uint8_t> good = rough[1];
    rough.insert(rough.begin() + 1, std::vector<std::uint8_t>(good.begin() + 4, good.end()));
    rough.insert(rough.begin() + 2, std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
    rough.insert(rough.begin() + 3, std::vector<std::uint8_t>());
    ok &= write_stream(folder + "/qcif_rough.dstream", 176, 144, 25, rough);

    if (!ok) {
        std::fprintf(stderr, "make_test_streams: cannot write the stream files in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
