// Writes the seed corpus: the synthetic test streams in the input layout of
// each fuzz target. Usage: fuzz_make_seeds CORPUS_DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "support/synthetic_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<deco_test::Unit>;

void write_file(const std::filesystem::path &path, const Bytes &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void put_u16(Bytes &out, std::size_t value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

void append(Bytes &out, const deco_test::Unit &unit) { out.insert(out.end(), unit.begin(), unit.end()); }

Units stream(int width, int height, bool adpcm, bool inter4v = false, int pictures = 4) {
    deco_test::SyntheticStreamOptions options;
    options.width = width;
    options.height = height;
    options.pictures = pictures;
    options.intraPeriod = 3;
    options.adpcm = adpcm;
    options.inter4v = inter4v;
    return deco_test::make_synthetic_stream(options);
}

constexpr int kOpLongUnit = 41, kOpResize = 44, kOpRecreate = 56, kOpPacing = 59;

// fuzz_stream and fuzz_stream_large: kernel flag, channel count, per channel
// (size index, slots, delay, rate, audio), then commands: the low two bits
// name the channel, the rest the operation (0: a unit with a 16-bit length).
struct StreamInput {
    Bytes bytes;
    StreamInput(std::uint8_t kernels, const std::vector<std::uint8_t> &sizeIndices, std::uint8_t audio) {
        bytes = {kernels, std::uint8_t(sizeIndices.size() - 1)};
        for (const std::uint8_t size : sizeIndices) bytes.insert(bytes.end(), {size, 2, 1, 25, audio});
    }
    StreamInput &unit(int channel, const deco_test::Unit &unit) {
        bytes.push_back(std::uint8_t(channel));
        put_u16(bytes, unit.size());
        append(bytes, unit);
        return *this;
    }
    StreamInput &op(int channel, int op, std::initializer_list<std::uint8_t> arguments = {}) {
        bytes.push_back(std::uint8_t(op << 2 | channel));
        bytes.insert(bytes.end(), arguments);
        return *this;
    }
    // A long unit: length index, the head, the byte that fills the rest.
    StreamInput &long_unit(int channel, std::uint8_t length, const deco_test::Unit &head, std::uint8_t fill) {
        op(channel, kOpLongUnit, {length});
        put_u16(bytes, head.size());
        append(bytes, head);
        bytes.push_back(fill);
        return *this;
    }
};

// fuzz_script: the first thread's script length, the kernel flag, the two
// scripts. A command's low two bits name a channel slot: 0 and 1 belong to
// the first thread, 2 and 3 to the second.
struct Script {
    Bytes bytes;
    Script &create(int channel, std::uint8_t sizeIndex) {
        bytes.insert(bytes.end(), {std::uint8_t(channel), sizeIndex, 2, 1, 25});
        return *this;
    }
    Script &unit(int channel, const deco_test::Unit &unit) {
        bytes.push_back(std::uint8_t(1 << 2 | channel));
        put_u16(bytes, unit.size());
        append(bytes, unit);
        return *this;
    }
    Script &op(int channel, int op, std::initializer_list<std::uint8_t> arguments = {}) {
        bytes.push_back(std::uint8_t(op << 2 | channel));
        bytes.insert(bytes.end(), arguments);
        return *this;
    }
};

Bytes two_threads(const Script &first, const Script &second) {
    Bytes out;
    put_u16(out, first.bytes.size());
    out.push_back(0);
    out.insert(out.end(), first.bytes.begin(), first.bytes.end());
    out.insert(out.end(), second.bytes.begin(), second.bytes.end());
    return out;
}

void write_stream_seeds(const std::filesystem::path &dir) {
    // Small pictures: QCIF, 180 x 100 and 16 x 16 at size indices 0, 2 and 3.
    const Units qcif = stream(176, 144, true), qcifPcm = stream(176, 144, false);
    const Units w180 = stream(180, 100, true), tiny = stream(16, 16, false);
    const std::filesystem::path small = dir / "fuzz_stream";
    for (const auto &[name, units, size, audio] :
         {std::tuple{"qcif_adpcm", &qcif, 0, 1}, {"qcif_pcm", &qcifPcm, 0, 1}, {"w180_adpcm", &w180, 2, 1},
          {"tiny_pcm", &tiny, 3, 0}}) {
        StreamInput in(0, {std::uint8_t(size)}, std::uint8_t(audio));
        for (const auto &unit : *units) in.unit(0, unit).op(0, kOpPacing);
        write_file(small / name, in.bytes);
    }
    {
        // Three channels fed interleaved, the units of one of them with the
        // reference kernels.
        StreamInput in(1, {0, 2, 3}, 1);
        for (std::size_t i = 0; i < qcif.size(); ++i) in.unit(0, qcif[i]).unit(1, w180[i]).unit(2, tiny[i]);
        write_file(small / "three_channels", in.bytes);
    }
    {
        // A size change between units, and a new channel on the same record.
        StreamInput in(0, {0}, 1);
        in.unit(0, qcif[0]).unit(0, qcif[1]).op(0, kOpResize, {2});
        for (const auto &unit : w180) in.unit(0, unit);
        in.op(0, kOpRecreate, {3, 1, 0, 25, 0});
        for (const auto &unit : tiny) in.unit(0, unit);
        write_file(small / "resize_and_reuse", in.bytes);
    }
    {
        // Flags 6 allow one long unit: 0x3FFF0 zero bytes, so that the
        // pictures after it cross the input buffer's wrap.
        StreamInput in(6, {0}, 1);
        in.long_unit(0, 2, {}, 0);
        for (const auto &unit : qcif) in.unit(0, unit);
        write_file(small / "long_unit_wrap", in.bytes);
    }
    {
        // A picture followed by zeros up to 262,140 bytes, and one byte more
        // than the limit (refused).
        StreamInput in(6, {0}, 1);
        in.unit(0, qcif[0]).long_unit(0, 3, qcif[1], 0).long_unit(0, 4, qcif[2], 0xFF).unit(0, qcif[2]);
        write_file(small / "longest_unit", in.bytes);
    }
    {
        StreamInput in(0, {0}, 0);
        for (const auto &unit : stream(176, 144, true, true, 6)) in.unit(0, unit);
        write_file(small / "qcif_inter4v", in.bytes);
    }

    // Large pictures: 704 x 576, 1408 x 288 and 720 x 576 at indices 0, 1, 2.
    const std::filesystem::path large = dir / "fuzz_stream_large";
    const Units d1 = stream(704, 576, true, false, 3);
    const std::tuple<const char *, int, Units> largeStreams[] = {
        {"d1_adpcm", 0, d1},
        {"d1_inter4v", 0, stream(704, 576, true, true, 3)},
        {"w1408", 1, stream(1408, 288, false, false, 3)},
        {"w720", 2, stream(720, 576, true, false, 3)}};
    for (const auto &[name, size, units] : largeStreams) {
        StreamInput in(0, {std::uint8_t(size)}, 1);
        for (const auto &unit : units) in.unit(0, unit);
        write_file(large / name, in.bytes);
    }
    {
        // A large picture and a change to a larger one between units.
        StreamInput in(0, {4}, 0);
        const Units cif = stream(352, 288, false, false, 2);
        for (const auto &unit : cif) in.unit(0, unit);
        in.op(0, kOpResize, {0});
        for (const auto &unit : d1) in.unit(0, unit);
        write_file(large / "cif_to_d1", in.bytes);
    }

    // Two threads with two channels each, audio on and the pacing stepped;
    // the second thread also feeds the first one's QCIF channel.
    Script first, second;
    first.create(0, 0).create(1, 4).op(0, 10).op(1, 10);
    second.create(2, 2).create(3, 0).op(2, 10);
    for (std::size_t i = 0; i < qcif.size(); ++i) {
        first.unit(0, qcif[i]).unit(1, w180[i]).op(0, 14);
        second.unit(2, tiny[i]).unit(3, qcifPcm[i]).op(3, 9, {1}).unit(0, qcifPcm[i]);
    }
    first.op(0, 6, {2}).op(0, 12);
    second.op(3, 7, {1}).op(2, 11);
    write_file(dir / "fuzz_script" / "two_threads", two_threads(first, second));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    write_stream_seeds(dir);
    struct Stream {
        const char *name;
        int width, height;
        bool adpcm;
    };
    const Stream streams[] = {{"qcif_adpcm", 176, 144, true},
                              {"qcif_pcm", 176, 144, false},
                              {"w180_adpcm", 180, 100, true},
                              {"tiny_pcm", 16, 16, false}};
    for (const Stream &s : streams) {
        const Units units = stream(s.width, s.height, s.adpcm);
        // The same units through the in-place path of the call sequence target:
        // op 10 (GetUnuseBuffer + PutStreamData) after creating channel 0.
        Bytes api = {3, 0, 0, 0, 25, 0, 0, 0, 3, 1};
        for (const auto &unit : units) {
            api.push_back(3);
            api.push_back(10);
            put_u16(api, unit.size());
            append(api, unit);
            api.push_back(3);
            api.push_back(7);
            api.push_back(1);
        }
        write_file(dir / "fuzz_api" / s.name, api);
        Bytes adpcm = {1};
        for (const auto &unit : units) append(adpcm, unit);
        write_file(dir / "fuzz_adpcm" / s.name, adpcm);
    }
    write_file(dir / "fuzz_lifecycle" / "create_resize", Bytes{1, 2, 0, 1, 2, 0, 3, 0, 2, 5, 0, 1, 1, 2, 0, 1, 2});
    write_file(dir / "fuzz_lifecycle" / "init_failure", Bytes{41, 0, 0, 0, 0, 0});
    std::printf("seed corpus written to %s\n", dir.string().c_str());
    return 0;
}
