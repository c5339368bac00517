// The .dstream reader and writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "stream_file.h"

namespace {

// Lays out three units at offsets the tests below count on: the 24-byte header, then each unit as
// a 4-byte length and its bytes. The lengths sit at 24, 31 (24 + 4 + 3) and 35 (31 + 4 + 0), and
// the image ends at 1039. The empty middle unit shows that a length of 0 is a unit like the
// others, not an end mark.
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
    // Numbers are little-endian in four bytes: 352 is 0x160, so 60 01 00 00. The length 24 is
    // given to memcmp because the literal holds zero bytes.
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
    // The last unit still announces 1000 bytes, but only 999 follow.
    cut.pop_back();
    // The header and two of the four bytes of the first length.
    std::vector<std::uint8_t> partialLength(good.begin(), good.begin() + 26);
    std::vector<std::uint8_t> overLimit(good.begin(), good.begin() + 24);
    const std::uint8_t tooLong[4] = {0xFD, 0xFF, 0x03, 0x00};  // 262,141
    overLimit.insert(overLimit.end(), tooLong, tooLong + 4);
    // The announced bytes are really there, so the limit alone can be the reason to stop, not the
    // end of the file.
    overLimit.resize(overLimit.size() + 262141);
    std::vector<std::uint8_t> rateZero = good, rateHuge = good;
    std::memset(&rateZero[20], 0, 4);
    // Only the top byte changes; the low byte keeps its 25, hence 2147483673 in the message.
    rateHuge[23] = 0x80;  // 2^31
    const Case headers[] = {
        {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), "shorter than the 24-byte header"},
        {"empty", {}, "file of 0 bytes"},
        {"magic", magic, "byte 0"},
        {"version", version, "byte 8"},
        {"rate 0", rateZero, "byte 20: frame rate 0 is outside 1..1000"},
        {"rate 2^31", rateHuge, "byte 20: frame rate 2147483673 is outside 1..1000"},
    };
    // A fault in the header fails the whole parse, and the message names the offset of the bad
    // field.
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
    // The offset is that of the broken unit's length field, not of the place where the bytes run
    // out: 35 for the third unit, after two whole ones.
    const Damage damages[] = {
        {"unit past the end", cut, "byte 35: unit of 1000 bytes runs past the end", 2, 35},
        {"partial length", partialLength, "byte 24: truncated unit length", 0, 24},
        {"unit over the limit", overLimit, "byte 24: unit of 262141 bytes exceeds the limit", 0, 24},
    };
    for (const Damage &c : damages) {
        SCOPED_TRACE(c.name);
        dtool::StreamFile out;
        std::string error;
        // Damage is not a parse failure: the call returns true and reports through the damage
        // fields, leaving error for header faults.
        ASSERT_TRUE(dtool::parse_stream_file(c.image, out, error)) << error;
        EXPECT_TRUE(out.damaged);
        EXPECT_EQ(out.units.size(), c.units);
        EXPECT_EQ(out.damageOffset, c.offset);
        EXPECT_NE(out.damage.find(c.expected), std::string::npos) << out.damage;
    }
}

// Both bounds are inclusive: a unit of exactly kMaxUnitBytes and the highest frame rate, 1000,
// must pass.
TEST(StreamFile, UnitAtTheLimitIsAccepted) {
    dtool::StreamFile f;
    f.width = f.height = 16;
    f.frameRate = 1000;
    f.units = {std::vector<std::uint8_t>(dtool::kMaxUnitBytes, 1)};
    dtool::StreamFile back;
    std::string error;
    EXPECT_TRUE(dtool::parse_stream_file(dtool::serialise_stream_file(f), back, error)) << error;
}

// A file image through a pipe, as standard input gives it: no seeking.
std::FILE *pipe_of(const std::vector<std::uint8_t> &image) {
    int ends[2];
    if (pipe(ends) != 0) return nullptr;
    // The images here fit in the pipe's buffer.
    bool written = write(ends[1], image.data(), image.size()) == static_cast<ssize_t>(image.size());
    // With the write end closed, the reader meets the end of the file after the image; left open,
    // it would block waiting for more.
    close(ends[1]);
    if (!written) {
        close(ends[0]);
        return nullptr;
    }
    // From here on the returned FILE owns the read end, so closing it closes the descriptor.
    return fdopen(ends[0], "rb");
}

// Reads the same cut image both ways. A seekable source has its whole units counted and the damage
// found at open; a pipe can only learn of the damage by reading up to it. After the last whole
// unit both must report the same offset, count and message.
TEST(StreamReader, AFileKnowsItsCountAndDamageAtOpenAPipeAtItsEnd) {
    std::vector<std::uint8_t> cut = sample_file();
    cut.pop_back();
    for (bool fromPipe : {false, true}) {
        SCOPED_TRACE(fromPipe ? "pipe" : "file");
        std::FILE *file = fromPipe ? pipe_of(cut) : fmemopen(cut.data(), cut.size(), "rb");
        ASSERT_NE(file, nullptr);
        dtool::StreamReader r;
        std::string error;
        ASSERT_TRUE(dtool::stream_open_file(r, file, true, error)) << error;
        EXPECT_EQ(r.seekable, !fromPipe);
        EXPECT_EQ(r.counted, !fromPipe);
        EXPECT_EQ(r.damaged, !fromPipe);
        if (!fromPipe) {
            EXPECT_EQ(r.unitCount, 2u);
        }
        ASSERT_TRUE(dtool::stream_next_unit(r));
        EXPECT_EQ(r.unit, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(r.unitOffset, 24u);
        ASSERT_TRUE(dtool::stream_next_unit(r));
        EXPECT_TRUE(r.unit.empty());
        EXPECT_EQ(r.unitIndex, 1u);
        EXPECT_FALSE(dtool::stream_next_unit(r));
        // Asked again, the reader must stay at its end and not resume somewhere inside the damaged
        // unit.
        EXPECT_FALSE(dtool::stream_next_unit(r));
        EXPECT_TRUE(r.damaged);
        EXPECT_EQ(r.damageOffset, 35u);
        EXPECT_EQ(r.unitsBeforeDamage, 2u);
        EXPECT_EQ(r.damage, "byte 35: unit of 1000 bytes runs past the end of the file");
        EXPECT_TRUE(r.readError.empty());
        // Going back needs seeking, so a pipe refuses.
        EXPECT_EQ(dtool::stream_rewind(r), !fromPipe);
        dtool::stream_close(r);
    }
}

// Peeking reads ahead without consuming: after looking at the third unit, the first call for a
// unit still gives the first. Index 0 means the unit that comes next, so the same index names a
// different unit after each step.
TEST(StreamReader, PeekedUnitsComeOutInOrderAndRewindStartsAgain) {
    std::vector<std::uint8_t> image = sample_file();
    std::FILE *file = fmemopen(image.data(), image.size(), "rb");
    ASSERT_NE(file, nullptr);
    dtool::StreamReader r;
    std::string error;
    ASSERT_TRUE(dtool::stream_open_file(r, file, true, error)) << error;
    ASSERT_NE(dtool::stream_peek(r, 2), nullptr);
    EXPECT_EQ(dtool::stream_peek(r, 2)->size(), 1000u);
    EXPECT_EQ(dtool::stream_peek(r, 3), nullptr);
    ASSERT_TRUE(dtool::stream_next_unit(r));
    EXPECT_EQ(r.unit.size(), 3u);
    EXPECT_EQ(dtool::stream_peek(r, 0)->size(), 0u);  // counted from the unit handed out
    ASSERT_TRUE(dtool::stream_next_unit(r));
    ASSERT_TRUE(dtool::stream_next_unit(r));
    EXPECT_EQ(r.unit.size(), 1000u);
    // The offset is that of the unit's length field, 35, even though the unit was already read by
    // the peek.
    EXPECT_EQ(r.unitOffset, 24u + 7 + 4);
    EXPECT_FALSE(dtool::stream_next_unit(r));
    // Ending exactly after the last unit is a normal end, not damage.
    EXPECT_FALSE(r.damaged);
    ASSERT_TRUE(dtool::stream_rewind(r));
    ASSERT_TRUE(dtool::stream_next_unit(r));
    EXPECT_EQ(r.unit.size(), 3u);
    EXPECT_EQ(r.unitIndex, 0u);
    dtool::stream_close(r);
}

}  // namespace
