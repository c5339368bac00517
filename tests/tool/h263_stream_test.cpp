// The import's H.263 walker on pictures written code word by code word.
#include <gtest/gtest.h>

#include <string>

#include "h263_stream.h"
#include "support/bit_writer.h"

namespace {

using deco_test::BitWriter;

struct PictureFields {
    int format = 2;   // QCIF
    int inter = 0;
    int quantiser = 5;
    int modes = 0;    // UMV, SAC, AP, PB in bits 3..0
};

void write_h263_header(BitWriter &w, const PictureFields &p) {
    w.code("0000 0000 0000 0000 1 00000");
    w.bits(7, 8);                       // TR
    w.code("10 000").bits(p.format, 3).bits(p.inter, 1).bits(p.modes, 4);
    w.bits(p.quantiser, 5).bits(0, 1).bits(0, 1);
}

// An intra macroblock without coefficients: MCBPC, CBPY, six INTRADC bytes.
void write_plain_intra_mb(BitWriter &w) {
    w.code("1").code("0011");
    for (int k = 0; k < 6; ++k) w.bits(0x80, 8);
}

std::vector<std::uint8_t> finish(BitWriter &w) {
    w.align();
    return w.bytes();
}

TEST(H263Walker, IntraPictureEndsAfterItsLastMacroblock) {
    BitWriter w;
    write_h263_header(w, {});
    std::size_t begin = w.bitCount();
    for (int n = 0; n < 99; ++n) write_plain_intra_mb(w);
    std::size_t end = w.bitCount();
    std::vector<std::uint8_t> stream = finish(w);
    dtool::H263Picture picture;
    std::string error;
    ASSERT_TRUE(dtool::parse_h263_picture(stream, 0, stream.size(), picture, error)) << error;
    EXPECT_EQ(picture.width, 176);
    EXPECT_EQ(picture.height, 144);
    EXPECT_EQ(picture.inter, 0);
    EXPECT_EQ(picture.quantiser, 5);
    EXPECT_EQ(picture.temporalRef, 7);
    EXPECT_EQ(picture.mbBitBegin, begin);
    EXPECT_EQ(picture.mbBitEnd, end);
}

// Inter macroblocks of every kind the syntax carries: skipped, stuffing,
// a vector and coefficients (with an escape), INTER4V, intra in a P picture.
TEST(H263Walker, InterMacroblocksAreWalkedCodeByCode) {
    BitWriter w;
    PictureFields fields;
    fields.inter = 1;
    write_h263_header(w, fields);
    // MB 0: COD 0, stuffing, COD 0, INTER cbpc 00, CBPY 0001 coded (inter
    // pattern 0001 is code 0110), MVD 1 and -1, one block: run 0 level 1
    // not last, then an escape with LAST.
    w.code("0").code("000000001").code("0").code("1").code("0110");
    w.code("010").code("011");
    w.code("10").bit(false).code("0000011").bits(1, 1).bits(3, 6).bits(0x05, 8);
    // MB 1: INTER4V, no coded block (inter pattern 0000: code 11), 4 vector pairs.
    w.code("0").code("010").code("11");
    for (int i = 0; i < 8; ++i) w.code("1");
    // MB 2: INTRA in a P picture (code 00011), CBPY intra 0000, six INTRADC.
    w.code("0").code("00011").code("0011");
    for (int k = 0; k < 6; ++k) w.bits(0x40, 8);
    for (int n = 3; n < 99; ++n) w.code("1");  // skipped
    std::size_t end = w.bitCount();
    std::vector<std::uint8_t> stream = finish(w);
    dtool::H263Picture picture;
    std::string error;
    ASSERT_TRUE(dtool::parse_h263_picture(stream, 0, stream.size(), picture, error)) << error;
    EXPECT_EQ(picture.inter, 1);
    EXPECT_EQ(picture.mbBitEnd, end);
}

struct RejectCase {
    const char *name;
    PictureFields fields;
    const char *afterFirstMb;  // inserted as code words after macroblock 0
    const char *expected;      // part of the message
};

TEST(H263Walker, RejectsWhatAUnitCannotCarry) {
    const RejectCase cases[] = {
        {"gob header", {}, "0000 0000 0000 0000 1 00001 00 00101", "GOB header"},
        {"gob header after stuffing", {}, "000 0000 0000 0000 0000 1 00010 00 00101", "GOB header"},
        {"dquant", {}, "0001 0011 01 10000000 10000000 10000000 10000000 10000000 10000000", "DQUANT"},
        {"pb frames", {2, 0, 5, 1}, "", "PB-frames"},
        {"advanced prediction", {2, 0, 5, 2}, "", "advanced prediction"},
        {"unrestricted vectors", {2, 0, 5, 8}, "", "unrestricted motion vectors"},
        {"source format 6", {6, 0, 5, 0}, "", "source format 6"},
        {"quantiser 0", {2, 0, 0, 0}, "", "quantiser 0"},
        {"no MCBPC code", {}, "000000 011", "invalid MCBPC"},
        {"no CBPY code", {}, "1 000000 1", "invalid CBPY"},
    };
    for (const RejectCase &c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        write_h263_header(w, c.fields);
        write_plain_intra_mb(w);
        w.code(c.afterFirstMb);
        for (int n = 1; n < 99; ++n) write_plain_intra_mb(w);
        std::vector<std::uint8_t> stream = finish(w);
        dtool::H263Picture picture;
        std::string error;
        EXPECT_FALSE(dtool::parse_h263_picture(stream, 0, stream.size(), picture, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(H263Walker, TruncatedPictureIsRejected) {
    BitWriter w;
    write_h263_header(w, {});
    for (int n = 0; n < 50; ++n) write_plain_intra_mb(w);
    std::vector<std::uint8_t> stream = finish(w);
    dtool::H263Picture picture;
    std::string error;
    EXPECT_FALSE(dtool::parse_h263_picture(stream, 0, stream.size(), picture, error));
    EXPECT_NE(error.find("ends early"), std::string::npos) << error;
}

TEST(H263Walker, FindsByteAlignedPictureStarts) {
    BitWriter w;
    write_h263_header(w, {});
    for (int n = 0; n < 99; ++n) write_plain_intra_mb(w);
    w.align();
    std::size_t second = w.bytes().size();
    write_h263_header(w, {});
    for (int n = 0; n < 99; ++n) write_plain_intra_mb(w);
    std::vector<std::uint8_t> stream = finish(w);
    std::vector<std::size_t> starts = dtool::find_picture_starts(stream);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0u);
    EXPECT_EQ(starts[1], second);
}

}  // namespace
