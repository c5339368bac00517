// The .dstream reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stream_file.h"

namespace {

std::vector<std::uint8_t> sample_file() {
    dtool::StreamFile f;
    f.width = 352;
    f.height = 288;
    f.frameRate = 25;
    f.units = {{1, 2, 3}, {}, std::vector<std::uint8_t>(1000, 7)};
    return dtool::serialise_stream_file(f);
}

TEST(StreamFile, RoundTrip) {
    std::vector<std::uint8_t> image = sample_file();
    ASSERT_EQ(image.size(), 24u + 3 * 4 + 3 + 0 + 1000);
    EXPECT_EQ(std::memcmp(image.data(), "DECOSTRM\x01\0\0\0\x60\x01\0\0\x20\x01\0\0\x19\0\0\0", 24), 0);
    dtool::StreamFile back;
    std::string error;
    ASSERT_TRUE(dtool::parse_stream_file(image, back, error)) << error;
    EXPECT_EQ(back.width, 352u);
    EXPECT_EQ(back.height, 288u);
    EXPECT_EQ(back.frameRate, 25u);
    ASSERT_EQ(back.units.size(), 3u);
    EXPECT_EQ(back.units[0], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(back.units[1].empty());
    EXPECT_EQ(back.units[2].size(), 1000u);
}

TEST(StreamFile, RejectsBadFilesNamingTheOffset) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> image;
        const char *expected;
    };
    std::vector<std::uint8_t> good = sample_file();
    std::vector<std::uint8_t> magic = good;
    magic[0] = 'X';
    std::vector<std::uint8_t> version = good;
    version[8] = 2;
    std::vector<std::uint8_t> cut = good;
    cut.pop_back();
    std::vector<std::uint8_t> partialLength(good.begin(), good.begin() + 26);
    std::vector<std::uint8_t> overLimit(good.begin(), good.begin() + 24);
    const std::uint8_t tooLong[4] = {0xFD, 0xFF, 0x03, 0x00};  // 262,141
    overLimit.insert(overLimit.end(), tooLong, tooLong + 4);
    overLimit.resize(overLimit.size() + 262141);
    const Case headers[] = {
        {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), "shorter than the 24-byte header"},
        {"magic", magic, "byte 0"},
        {"version", version, "byte 8"},
    };
    for (const Case &c : headers) {
        SCOPED_TRACE(c.name);
        dtool::StreamFile out;
        std::string error;
        EXPECT_FALSE(dtool::parse_stream_file(c.image, out, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Damage after the header keeps the whole units before it.
    struct Damage {
        const char *name;
        std::vector<std::uint8_t> image;
        const char *expected;
        std::size_t units;
        std::size_t offset;
    };
    const Damage damages[] = {
        {"unit past the end", cut, "byte 35: unit of 1000 bytes runs past the end", 2, 35},
        {"partial length", partialLength, "byte 24: truncated unit length", 0, 24},
        {"unit over the limit", overLimit, "byte 24: unit of 262141 bytes exceeds the limit", 0, 24},
    };
    for (const Damage &c : damages) {
        SCOPED_TRACE(c.name);
        dtool::StreamFile out;
        std::string error;
        ASSERT_TRUE(dtool::parse_stream_file(c.image, out, error)) << error;
        EXPECT_TRUE(out.damaged);
        EXPECT_EQ(out.units.size(), c.units);
        EXPECT_EQ(out.damageOffset, c.offset);
        EXPECT_NE(out.damage.find(c.expected), std::string::npos) << out.damage;
    }
}

TEST(StreamFile, UnitAtTheLimitIsAccepted) {
    dtool::StreamFile f;
    f.width = f.height = 16;
    f.units = {std::vector<std::uint8_t>(dtool::kMaxUnitBytes, 1)};
    dtool::StreamFile back;
    std::string error;
    EXPECT_TRUE(dtool::parse_stream_file(dtool::serialise_stream_file(f), back, error)) << error;
}

}  // namespace
