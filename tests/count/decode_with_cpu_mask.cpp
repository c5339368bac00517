// Decodes the first UNITS units of a stream file on one channel with the
// kernels a CPU mask leaves (0: the C references; -1: all the processor
// has), and prints the pictures decoded. For scripts/count-instructions.sh,
// which counts the instructions it runs under emulation, with and without
// the units.
//
//   decode_with_cpu_mask MASK STREAM.dstream UNITS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/library.h"
#include "deco/deco.h"

namespace {

std::uint32_t le32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MASK STREAM.dstream UNITS\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if (file.size() < 24 || le32(&file[8]) != 1) {
        std::fprintf(stderr, "%s: not a stream file of version 1\n", argv[2]);
        return 1;
    }
    deco::set_cpu_mask(int(std::strtol(argv[1], nullptr, 0)));
    if (Deco_Init() != 0) return 1;
    const int index = Deco_CreatePlayer(std::int32_t(le32(&file[12])), std::int32_t(le32(&file[16])),
                                        std::int32_t(le32(&file[20])), 4, 1);
    if (index < 0) return 1;
    const long units = std::strtol(argv[3], nullptr, 10);
    std::size_t offset = 24;
    for (long unit = 0; unit < units && offset + 4 <= file.size(); ++unit) {
        const std::uint32_t length = le32(&file[offset]);
        if (length > file.size() - offset - 4) break;
        Deco_PutStreamData(index, file.data() + offset + 4, std::int32_t(length));
        offset += 4 + length;
        std::uint8_t *picture = nullptr;
        Deco_GetPicture(index, &picture);
    }
    DecoChannelStats stats{};
    stats.size = sizeof stats;
    Deco_GetChannelStats(index, &stats);
    std::printf("pictures %llu\n", static_cast<unsigned long long>(stats.picturesDecoded));
    Deco_Clear();
    return 0;
}
