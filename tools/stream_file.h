// The .dstream file: a 24-byte header (magic, version, size, rate) and
// length-prefixed units.
#pragma once
#include "format/unit_format.h"
#include <cstdint>
#include <string>
#include <vector>

namespace dtool {

constexpr std::uint32_t kMaxUnitBytes = deco::kMaxUnitLength;

struct StreamFile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    std::vector<std::vector<std::uint8_t>> units;
    // A unit that is cut, or whose length is impossible, ends the readable
    // part: units holds the whole units before it.
    bool damaged = false;
    std::size_t damageOffset = 0;
    std::string damage;  // what is wrong there, naming the byte offset
};

// Parses a whole file image. A bad header returns false with a message that
// names the byte offset (the caller adds the file name); damage after the
// header returns true with the units before it and damaged set.
bool parse_stream_file(const std::vector<std::uint8_t> &image, StreamFile &out, std::string &error);
std::vector<std::uint8_t> serialise_stream_file(const StreamFile &file);

// Reads a whole file; "-" is standard input.
bool read_file_bytes(const std::string &path, std::vector<std::uint8_t> &out, std::string &error);

}  // namespace dtool
