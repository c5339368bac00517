#include "stream_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dtool {

static std::uint32_t load_le32(const std::uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

static void store_le32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool parse_stream_file(const std::vector<std::uint8_t> &image, StreamFile &out, std::string &error) {
    if (image.size() < 24) {
        error = "file of " + std::to_string(image.size()) + " bytes is shorter than the 24-byte header";
        return false;
    }
    if (std::memcmp(image.data(), "DECOSTRM", 8) != 0) {
        error = "byte 0: not a stream file (magic is not DECOSTRM)";
        return false;
    }
    std::uint32_t version = load_le32(&image[8]);
    if (version != 1) {
        error = "byte 8: unsupported version " + std::to_string(version);
        return false;
    }
    out = StreamFile{};
    out.width = load_le32(&image[12]);
    out.height = load_le32(&image[16]);
    out.frameRate = load_le32(&image[20]);
    std::size_t pos = 24;
    while (pos < image.size()) {
        std::string damage;
        std::uint32_t length = 0;
        if (image.size() - pos < 4) {
            damage = "truncated unit length";
        } else {
            length = load_le32(&image[pos]);
            if (length > kMaxUnitBytes) {
                damage = "unit of " + std::to_string(length) + " bytes exceeds the limit of " +
                         std::to_string(kMaxUnitBytes);
            } else if (length > image.size() - pos - 4) {
                damage = "unit of " + std::to_string(length) + " bytes runs past the end of the file";
            }
        }
        if (!damage.empty()) {
            out.damaged = true;
            out.damageOffset = pos;
            out.damage = "byte " + std::to_string(pos) + ": " + damage;
            return true;
        }
        out.units.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                               image.begin() + static_cast<std::ptrdiff_t>(pos + 4 + length));
        pos += 4 + length;
    }
    return true;
}

std::vector<std::uint8_t> serialise_stream_file(const StreamFile &file) {
    std::vector<std::uint8_t> out(reinterpret_cast<const std::uint8_t *>("DECOSTRM"),
                                  reinterpret_cast<const std::uint8_t *>("DECOSTRM") + 8);
    store_le32(out, 1);
    store_le32(out, file.width);
    store_le32(out, file.height);
    store_le32(out, file.frameRate);
    for (const auto &unit : file.units) {
        store_le32(out, static_cast<std::uint32_t>(unit.size()));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

bool read_file_bytes(const std::string &path, std::vector<std::uint8_t> &out, std::string &error) {
    bool standardInput = path == "-";
    std::FILE *f = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    out.clear();
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    bool failed = std::ferror(f) != 0;
    if (!standardInput) std::fclose(f);
    if (failed) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

}  // namespace dtool
