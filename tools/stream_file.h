// The .dstream file: a 24-byte header (magic, version, size, rate) and
// length-prefixed units.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dtool {

constexpr std::uint32_t kMaxUnitBytes = 262140;

struct StreamFile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    std::vector<std::vector<std::uint8_t>> units;
};

// Parses a whole file image; on failure returns false with a message that
// names the byte offset (the caller adds the file name).
bool parse_stream_file(const std::vector<std::uint8_t> &image, StreamFile &out, std::string &error);
std::vector<std::uint8_t> serialise_stream_file(const StreamFile &file);

bool read_file_bytes(const std::string &path, std::vector<std::uint8_t> &out, std::string &error);
// Writes to a temporary name beside path and renames it when complete.
bool write_file_atomic(const std::string &path, const std::vector<std::uint8_t> &bytes, std::string &error);

}  // namespace dtool
