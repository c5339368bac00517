// The decode command's output writers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "media_writers.h"

namespace {

// The process id keeps test runs that go on at the same time from using each other's files.
std::string temp_path(const char *name) {
    return testing::TempDir() + "deco_writers_" + std::to_string(getpid()) + "_" + name;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(Writers, Y4mAndWavHeaders) {
    EXPECT_EQ(dtool::y4m_stream_header(352, 288, 25), "YUV4MPEG2 W352 H288 F25:1 Ip A1:1 C420jpeg\n");
    std::vector<std::uint8_t> h = dtool::wav_header(640);
    ASSERT_EQ(h.size(), 44u);
    // The lengths are little-endian: 0x2A4 is 676, the 640 data bytes plus 36, and 0x280 is 640.
    // 0x1F40 is the rate of 8000 Hz and 0x3E80 the 16000 bytes per second of 16-bit mono.
    const std::uint8_t expected[44] = {'R', 'I', 'F', 'F', 0xA4, 0x02, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                       16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0,
                                       'd', 'a', 't', 'a', 0x80, 0x02, 0, 0};
    EXPECT_EQ(std::memcmp(h.data(), expected, 44), 0);
}

// Written data lives under a temporary name until the commit puts it at the final path. A discard
// must leave neither file behind.
TEST(Writers, OutputAppearsOnlyWhenCommitted) {
    std::string path = temp_path("out.bin");
    std::string error;
    dtool::OutputFile out;
    ASSERT_TRUE(dtool::output_open(out, path, error)) << error;
    ASSERT_TRUE(dtool::output_write(out, "abc", 3));
    EXPECT_FALSE(exists(path));
    // Copied before the discard, so that the check does not depend on what is left in out.
    std::string temp = out.tempPath;
    dtool::output_discard(out);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(temp));

    // The same object is opened again, so a discard has to leave it fit for reuse.
    ASSERT_TRUE(dtool::output_open(out, path, error)) << error;
    ASSERT_TRUE(dtool::output_write(out, "abc", 3));
    ASSERT_TRUE(dtool::output_commit(out, error)) << error;
    EXPECT_TRUE(exists(path));
    EXPECT_FALSE(exists(out.tempPath));
    std::remove(path.c_str());

    EXPECT_FALSE(dtool::output_open(out, "/nonexistent-dir/x.y4m", error));
}

TEST(Writers, PngReadsBack) {
    // A row of 5 pixels takes 15 bytes, no multiple of 4, so row padding slipping into the file or
    // the reading would show.
    int width = 5, height = 3;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    std::string path = temp_path("sheet.png");
    std::string error;
    ASSERT_TRUE(dtool::write_png_rgb(path, rgb, width, height, error)) << error;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Chosen before the size is computed: PNG_IMAGE_SIZE depends on the format, here 5 * 3 * 3 =
    // 45 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(back, rgb);
    std::remove(path.c_str());
}

TEST(Writers, YuvToRgbOfGreyAndPrimaries) {
    // 2x2 picture: Y 235 (white) with neutral chroma, then Y 16 (black).
    const std::uint8_t white[6] = {235, 235, 235, 235, 128, 128};
    // The six bytes are four Y, one U and one V. Video range is stretched to full range, so 16
    // becomes 0 and 235 becomes 255, for each of the 12 output bytes.
    const std::uint8_t black[6] = {16, 16, 16, 16, 128, 128};
    std::vector<std::uint8_t> rgb;
    dtool::yuv420_to_rgb(white, 2, 2, rgb);
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(12, 255));
    dtool::yuv420_to_rgb(black, 2, 2, rgb);
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(12, 0));
}

}  // namespace
