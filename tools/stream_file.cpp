#include "stream_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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
        if (image.size() - pos < 4) {
            error = "byte " + std::to_string(pos) + ": truncated unit length";
            return false;
        }
        std::uint32_t length = load_le32(&image[pos]);
        if (length > kMaxUnitBytes) {
            error = "byte " + std::to_string(pos) + ": unit of " + std::to_string(length) +
                    " bytes exceeds the limit of 262140";
            return false;
        }
        if (length > image.size() - pos - 4) {
            error = "byte " + std::to_string(pos) + ": unit of " + std::to_string(length) +
                    " bytes runs past the end of the file";
            return false;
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
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    out.clear();
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "read error";
        return false;
    }
    return true;
}

bool write_file_atomic(const std::string &path, const std::vector<std::uint8_t> &bytes, std::string &error) {
    std::string temp = path + ".part" + std::to_string(getpid());
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        error = std::strerror(errno ? errno : EIO);
        std::remove(temp.c_str());
    }
    return ok;
}

}  // namespace dtool
