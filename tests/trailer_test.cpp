/*
 * Checks the parsing of what follows a unit's last macroblock: an audio header with its frames,
 * then an overlay block and a second text block. Units are built with BitWriter, copied into the
 * player's input buffer and parsed audio first, because the overlay parser starts at the bit where
 * the audio parser left the shared cursor. Results are read directly from the player's fields.
 * Those fields outlive a parse, so many tests parse one unit to set a state and another to see
 * what it changes and what it leaves alone.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "deco/deco.h"
#include "bitstream/bit_reader.h"
#include "unit/trailer.h"
#include "support/bit_writer.h"
#include "support/library.h"

namespace {

using deco_test::BitWriter;

// The six bytes as they stand in the unit. The year counts from 2000, so 7 is read back as 2007.
struct Date {
    std::uint8_t year, month, day, hour, minute, second;
};

constexpr Date kDate = {7, 3, 14, 9, 30, 5};

// Writes the date only when bit 0x80 and at least one of the low six bits are set: 0xC6 carries a
// date, 0x80 alone does not. The title needs bit 0x40 and a length above 0. The length byte is
// written as given, so the caller must keep it equal to the title's size.
void write_overlay(BitWriter &w, std::uint8_t flags, std::uint8_t length, std::uint8_t layout,
                   const Date &date, const std::string &title) {
    w.byte(0xEE).byte(flags).byte(length).byte(layout);
    if ((flags & 0x80) && (flags & 0x3F)) {
        w.byte(date.year).byte(date.month).byte(date.day);
        w.byte(date.hour).byte(date.minute).byte(date.second);
    }
    if ((flags & 0x40) && length > 0)
        for (char c : title) w.byte(static_cast<std::uint8_t>(c));
}

// A count of 0 ends the block right there, without coordinates. Otherwise x and y follow as 16
// bits each, then the characters, whose number the caller must match to count.
void write_text(BitWriter &w, std::uint8_t count, std::uint32_t x, std::uint32_t y,
                const std::string &text) {
    w.byte(0xEF).byte(0xEE).byte(count);
    if (count == 0) return;
    w.bits(x, 16).bits(y, 16);
    for (char c : text) w.byte(static_cast<std::uint8_t>(c));
}

// The factor 7 is odd, so the values repeat only after 256 bytes and a copy that is off by a few
// bytes or bits does not match.
std::uint8_t frame_byte(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 3); }

void write_frame_bytes(BitWriter &w, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) w.byte(frame_byte(i));
}

class Trailer : public deco_test::LibraryTest {
protected:
    // A test may call this more than once. player_ then points to the newest channel, which starts
    // without the state of the earlier one.
    DecoPlayer *open(int width = 704, int height = 576) {
        const int index = Deco_CreatePlayer(width, height, 25, 2, 1);
        EXPECT_GE(index, 0);
        player_ = Deco_GetParam(index);
        return player_;
    }

    // Places the unit at the start of the input buffer with the cursor at
    // startBit; the padding bytes after it are what a look-ahead may read.
    void load(const BitWriter &w, std::int32_t startBit = 0, std::uint8_t padding = 0) {
        const std::vector<std::uint8_t> &bytes = w.bytes();
        std::memcpy(player_->inputBuffer, bytes.data(), bytes.size());
        // Overwrites the eight bytes behind the unit, so that remains of a longer unit loaded
        // before cannot influence a look-ahead. They are not part of the cursor's length.
        std::memset(player_->inputBuffer + bytes.size(), padding, 8);
        player_->cursor.data = player_->inputBuffer;
        player_->cursor.length = static_cast<std::int32_t>(bytes.size());
        player_->cursor.bitPos = startBit;
        // Cleared so that a test sees only what its own parse sets.
        player_->endOfData = 0;
    }

    // Runs both parsers in the order they depend on: the overlay is looked for where the audio
    // frames ended.
    void parse(const BitWriter &w, std::int32_t startBit = 0) {
        load(w, startBit);
        deco::parse_trailer_audio(player_);
        deco::parse_trailer_overlay(player_);
    }

    // Overlay-only trailer: empty audio (0x80: PCM, no frames) then the blocks.
    static BitWriter overlay_unit(std::uint8_t flags, std::uint8_t length, std::uint8_t layout,
                                  const Date &date, const std::string &title) {
        BitWriter w;
        w.byte(0x80);
        write_overlay(w, flags, length, layout, date, title);
        return w;
    }

    DecoPlayer *player_ = nullptr;
};

// Kind 1 is ADPCM with 160 bytes per frame, kind 0 is PCM with 640.
struct HeaderCase {
    std::uint8_t header;
    std::int32_t kind;
    std::int32_t frames;
};

// The expected values fit a frame count in the low six bits and the kind in bit 0x40: 0xC5 is
// ADPCM with 5 frames, 0x85 PCM with 5. Counts above 30 give kind 1 and no frames, whatever bit
// 0x40 says: 0xDF holds 31, 0xA0 holds 32.
TEST_F(Trailer, AudioHeaderGivesKindAndFrameCount) {
    const HeaderCase cases[] = {
        {0xC5, 1, 5}, {0x85, 0, 5}, {0x8F, 0, 15}, {0xDE, 1, 30}, {0xDF, 1, 0}, {0xA0, 1, 0},
        {0x80, 0, 0}, {0xFF, 1, 0}, {0x81, 0, 1}, {0xEF, 1, 0},
    };
    open();
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "header 0x" << std::hex << int(c.header));
        const std::size_t frameBytes = c.kind == 1 ? 160 : 640;
        const std::size_t bytes = frameBytes * static_cast<std::size_t>(c.frames);
        BitWriter w;
        w.byte(c.header);
        write_frame_bytes(w, bytes);
        w.byte(0x5A).byte(0x5A);  // not frames: must stay unread
        // Both areas have room for 30 frames. The fill value shows which bytes the parser wrote,
        // in the area it should use and in the one it should leave alone.
        std::memset(player_->adpcmFrames, 0xCC, 30 * 160);
        std::memset(player_->currentStore.pcm, 0xCC, 30 * 640);
        // Set to the opposite kind, so the parser has to write the field for the check to pass.
        player_->audioKind = 1 - c.kind;
        load(w);
        deco::parse_trailer_audio(player_);

        EXPECT_EQ(player_->audioKind, c.kind);
        EXPECT_EQ(player_->audioFrameCount, c.frames);
        // The header and the frames are consumed and nothing more. For 0xC5 that is 8 * (1 + 800)
        // = 6408 bits, short of the two 0x5A bytes.
        EXPECT_EQ(player_->cursor.bitPos, static_cast<std::int32_t>(8 * (1 + bytes)));
        const std::uint8_t *area = c.kind == 1 ? player_->adpcmFrames : player_->currentStore.pcm;
        const std::uint8_t *other = c.kind == 1 ? player_->currentStore.pcm : player_->adpcmFrames;
        for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(area[i], frame_byte(i)) << "byte " << i;
        // With the full 30 frames no filled byte is left after the data, so there is nothing to
        // check.
        if (bytes < 30 * frameBytes) {
            EXPECT_EQ(area[bytes], 0xCC);
        }
        EXPECT_EQ(other[0], 0xCC);
        EXPECT_EQ(player_->endOfData, 0);
    }
}

// As an audio header 0xEE does not follow the usual count rule. It stands for one frame of the
// kind the channel had last, so the same byte is followed by 640 or by 160 bytes depending on the
// unit before.
TEST_F(Trailer, HeaderEEKeepsThePreviousKindWithOneFrame) {
    struct Case {
        std::uint8_t previousHeader;
        std::int32_t kind;
        std::size_t frameBytes;
    };
    for (const Case &c : {Case{0x81, 0, 640}, Case{0xC1, 1, 160}}) {
        SCOPED_TRACE(c.kind);
        open();
        BitWriter first;
        first.byte(c.previousHeader);
        write_frame_bytes(first, c.frameBytes);
        parse(first);

        BitWriter second;
        second.byte(0xEE);
        // The inverted pattern differs from the first unit's frame in every byte, so old data left
        // in the area cannot pass as new.
        for (std::size_t i = 0; i < c.frameBytes; ++i) second.byte(static_cast<std::uint8_t>(~frame_byte(i)));
        second.byte(0x00);
        parse(second);
        EXPECT_EQ(player_->audioKind, c.kind);
        EXPECT_EQ(player_->audioFrameCount, 1);
        EXPECT_EQ(player_->cursor.bitPos, static_cast<std::int32_t>(8 * (1 + c.frameBytes)));
        const std::uint8_t *area = c.kind == 1 ? player_->adpcmFrames : player_->currentStore.pcm;
        for (std::size_t i = 0; i < c.frameBytes; ++i)
            ASSERT_EQ(area[i], static_cast<std::uint8_t>(~frame_byte(i))) << "byte " << i;
    }
}

// Without an earlier unit the kind is still 0, so 0xEE takes 640 bytes of PCM. The last of them is
// checked.
TEST_F(Trailer, NewChannelTakesEEAsPcm) {
    open();
    BitWriter w;
    w.byte(0xEE);
    write_frame_bytes(w, 640);
    parse(w);
    EXPECT_EQ(player_->audioKind, 0);
    EXPECT_EQ(player_->audioFrameCount, 1);
    EXPECT_EQ(player_->currentStore.pcm[639], frame_byte(639));
}

// The zero bits before the header are skipped up to the first one bit, which is the top bit of
// 0xC2. The frames therefore start at bit 13, inside a byte, and end at 2 + 3 + 8 + 2560 = 2573.
// The overlay behind them is found only if the cursor stops exactly there.
TEST_F(Trailer, StuffingLeavesFramesOffByteBoundaries) {
    open();
    BitWriter w;
    w.bits(0b10, 2);  // the end of the last macroblock
    w.bits(0, 3);     // stuffing
    w.byte(0xC2);
    write_frame_bytes(w, 320);
    w.byte(0xEE).byte(0x00).byte(0x00).byte(0x12);  // overlay: nothing shown, layout 0x12
    load(w, 2);
    deco::parse_trailer_audio(player_);
    EXPECT_EQ(player_->audioFrameCount, 2);
    EXPECT_EQ(player_->cursor.bitPos, 2 + 3 + 8 + 320 * 8);
    for (std::size_t i = 0; i < 320; ++i) ASSERT_EQ(player_->adpcmFrames[i], frame_byte(i)) << i;
    deco::parse_trailer_overlay(player_);
    EXPECT_EQ(player_->layoutByte, 0x12);
}

// The frame copy must read exactly what get_bits(8) per byte reads, at every
// bit alignment and also where the unit ends inside the frames.
TEST_F(Trailer, FrameCopyEqualsBytewiseReadingAtEveryAlignmentAndCut) {
    open();
    for (int shift = 0; shift < 8; ++shift) {
        // The unit is cut to 2 + cut bytes: right behind the header, a few bytes into the frames,
        // around the end of the first frame, and, with 2000, not at all.
        for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(159),
                                std::size_t(161), std::size_t(2000)}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " cut " << cut);
            BitWriter w;
            // For shift 3 this writes 111. The header's first bit then follows directly, at the
            // bit where the cursor will start.
            w.bits((1u << shift) - 1, shift);  // ones, so that no stuffing is taken
            w.byte(0xCA);         // 10 ADPCM frames, 1600 bytes
            write_frame_bytes(w, 1600);
            std::vector<std::uint8_t> bytes = w.bytes();
            const std::size_t keep = std::min(bytes.size(), 2 + cut);  // the header always whole
            BitWriter truncated;
            for (std::size_t i = 0; i < keep; ++i) truncated.byte(bytes[i]);
            // Bytes beyond the unit hold other data; a look-ahead may read some.
            for (int i = 0; i < 8; ++i) truncated.byte(static_cast<std::uint8_t>(0xB0 + i));

            load(truncated, shift);
            // load counted the eight extra bytes as part of the unit. They must lie beyond its
            // end, so the length is set back.
            player_->cursor.length = static_cast<std::int32_t>(keep);
            const StreamCursor reference = player_->cursor;
            std::vector<std::uint8_t> expected(1600);
            // Skips the header by hand, so that the reference reading starts at the first frame
            // byte. It takes all 1600 bytes, also past the cut, where get_bits decides the values
            // and when endOfData is set.
            player_->cursor.bitPos = shift + 8;
            for (std::uint8_t &b : expected) b = static_cast<std::uint8_t>(deco::get_bits(player_, 8));
            const std::int32_t expectedEnd = player_->endOfData;
            const std::int32_t expectedBitPos = player_->cursor.bitPos;

            // The reference reading moved the cursor and may have set endOfData. Both go back, so
            // the parser starts from the same state.
            player_->cursor = reference;
            player_->endOfData = 0;
            deco::parse_trailer_audio(player_);
            ASSERT_EQ(player_->audioFrameCount, 10);
            EXPECT_EQ(std::memcmp(player_->adpcmFrames, expected.data(), expected.size()), 0);
            EXPECT_EQ(player_->endOfData, expectedEnd);
            EXPECT_EQ(player_->cursor.bitPos, expectedBitPos);
        }
    }
}

// The unit has 16 bits and the cursor starts at bit 24, already a byte past the end. The result is
// kind 1 without frames and endOfData set, and the overlay parser leaves the layout as it was.
TEST_F(Trailer, MissingTrailerReadsAsNoAdpcmFrames) {
    open();
    BitWriter w;
    w.byte(0xFF).byte(0xFF);
    player_->audioKind = 0;
    player_->layoutByte = 0x5A;
    load(w, 8 * 3);  // every bit of the unit and the byte after it consumed
    deco::parse_trailer_audio(player_);
    deco::parse_trailer_overlay(player_);
    EXPECT_EQ(player_->audioKind, 1);
    EXPECT_EQ(player_->audioFrameCount, 0);
    EXPECT_EQ(player_->endOfData, 1);
    EXPECT_EQ(player_->layoutByte, 0x5A);
}

// The expected positions for layout 0x9A, date in the high half and title in the low. In each half
// bit 8 selects the right edge and the lower three bits the row in eighths of the height: 9 is
// right, row 1, and A is right, row 2.
struct OverlayCase {
    int width, height;
    std::int32_t dateX, dateY, titleX, titleY;
};

// The right edge keeps a margin of 16 pixels. At width 704 a character takes 16, so the title
// starts at 704 - 5 * 16 - 16 = 608 and the date, 304 wide, at 384. A character takes 8 pixels at
// width 176 and 32 at width 1408, and the date scales alike.
TEST_F(Trailer, OverlayBlockPlacesDateAndTitle) {
    for (const OverlayCase &c : {OverlayCase{704, 576, 384, 72, 608, 144},
                                 OverlayCase{176, 144, 8, 18, 120, 36},
                                 OverlayCase{1408, 288, 1408 - 608 - 16, 36, 1408 - 160 - 16, 72}}) {
        SCOPED_TRACE(c.width);
        open(c.width, c.height);
        parse(overlay_unit(0xC6, 5, 0x9A, kDate, "ABCDE"));
        EXPECT_EQ(player_->osdYear, 2007);
        EXPECT_EQ(player_->osdMonth, 3);
        EXPECT_EQ(player_->osdDay, 14);
        EXPECT_EQ(player_->osdHour, 9);
        EXPECT_EQ(player_->osdMinute, 30);
        EXPECT_EQ(player_->osdSecond, 5);
        EXPECT_EQ(player_->dateX, c.dateX);
        EXPECT_EQ(player_->dateY, c.dateY);
        EXPECT_STREQ(player_->title, "ABCDE");
        EXPECT_EQ(player_->titleX, c.titleX);
        EXPECT_EQ(player_->titleY, c.titleY);
        // The shown fields hold the flag bit itself, 0x80 or 0x40, not 1.
        EXPECT_EQ(player_->dateShown, 0x80);
        EXPECT_EQ(player_->titleShown, 0x40);
        EXPECT_EQ(player_->flagsByte, 0xC6);
        EXPECT_EQ(player_->layoutByte, 0x9A);
        EXPECT_EQ(player_->dateChanged, 1);
        EXPECT_EQ(player_->titleChanged, 1);
    }
}

// Both halves of 0x35 are below 8, which means the left edge at x = 4. The rows are 3 and 5
// eighths of 576, so y is 216 for the date and 360 for the title.
TEST_F(Trailer, LeftEdgePositionsAreFour) {
    open();
    parse(overlay_unit(0xC1, 3, 0x35, kDate, "XYZ"));
    EXPECT_EQ(player_->dateX, 4);
    EXPECT_EQ(player_->dateY, 3 * 576 / 8);
    EXPECT_EQ(player_->titleX, 4);
    EXPECT_EQ(player_->titleY, 5 * 576 / 8);
}

// The new minute is stored but does not raise dateChanged, as only a different second does. The
// title stays the same in both units and is not marked.
TEST_F(Trailer, OnlyTheSecondOfTheDateMarksItChanged) {
    open();
    parse(overlay_unit(0xC6, 5, 0x9A, kDate, "ABCDE"));
    player_->dateChanged = 0;  // the host has drawn it
    player_->titleChanged = 0;

    Date later = kDate;
    later.minute = 31;
    parse(overlay_unit(0xC6, 5, 0x9A, later, "ABCDE"));
    EXPECT_EQ(player_->osdMinute, 31);
    EXPECT_EQ(player_->dateChanged, 0);
    EXPECT_EQ(player_->titleChanged, 0);

    later.second = 6;
    parse(overlay_unit(0xC6, 5, 0x9A, later, "ABCDE"));
    EXPECT_EQ(player_->osdSecond, 6);
    EXPECT_EQ(player_->dateChanged, 1);
    EXPECT_EQ(player_->titleChanged, 0);
}

TEST_F(Trailer, FlagsOrLayoutChangeMarkBoth) {
    open();
    parse(overlay_unit(0xC6, 5, 0x9A, kDate, "ABCDE"));
    // Each step changes one thing: first the flags from 0xC6 to 0xC5, then the layout from 0x9A to
    // 0x9B. Date and title stay equal, so the marks can come only from that change.
    for (const auto &[flags, layout] : {std::pair{0xC5, 0x9A}, std::pair{0xC5, 0x9B}}) {
        player_->dateChanged = 0;
        player_->titleChanged = 0;
        parse(overlay_unit(static_cast<std::uint8_t>(flags), 5, static_cast<std::uint8_t>(layout), kDate, "ABCDE"));
        EXPECT_EQ(player_->dateChanged, 1);
        EXPECT_EQ(player_->titleChanged, 1);
    }
}

// Flag 0x80 without any of the low six bits shows the date but brings no new one, so the stored
// date and its position stay. A parser that took six date bytes anyway would swallow the text
// block, and "hi" would be missing.
TEST_F(Trailer, DateFlagWithoutDateFieldsReadsNoDate) {
    open();
    parse(overlay_unit(0xC6, 5, 0x9A, kDate, "ABCDE"));
    BitWriter w = overlay_unit(0x80, 0, 0x9A, kDate, "");
    write_text(w, 2, 10, 20, "hi");  // read right after G: no date bytes taken
    parse(w);
    EXPECT_EQ(player_->dateShown, 0x80);
    EXPECT_EQ(player_->titleShown, 0);
    EXPECT_EQ(player_->osdYear, 2007);
    EXPECT_EQ(player_->osdSecond, 5);
    EXPECT_EQ(player_->dateX, 384);
    EXPECT_EQ(player_->dateY, 72);
    EXPECT_STREQ(player_->title, "ABCDE");
    EXPECT_STREQ(player_->text, "hi");
}

// A length of 45 stops the parser after four bytes: the audio header, the marker, the flags and
// the length. The layout byte and the text block are never read, and everything kept from the
// first unit stays, including the flags.
TEST_F(Trailer, TitleLengthOver44EndsTheTrailer) {
    open();
    BitWriter first = overlay_unit(0xC6, 5, 0x9A, kDate, "ABCDE");
    write_text(first, 3, 1, 2, "old");
    parse(first);
    player_->dateChanged = 0;
    player_->titleChanged = 0;

    BitWriter w;
    w.byte(0x80);
    w.byte(0xEE).byte(0x00).byte(45).byte(0x11);
    write_text(w, 3, 5, 6, "new");
    parse(w);
    EXPECT_EQ(player_->cursor.bitPos, 8 * 4);
    EXPECT_EQ(player_->layoutByte, 0x9A);
    EXPECT_EQ(player_->flagsByte, 0xC6);
    EXPECT_EQ(player_->dateShown, 0x80);
    EXPECT_EQ(player_->titleShown, 0x40);
    EXPECT_EQ(player_->dateChanged, 0);
    EXPECT_EQ(player_->titleChanged, 0);
    EXPECT_STREQ(player_->text, "old");
    EXPECT_EQ(player_->textX, 1);
}

TEST_F(Trailer, TitleIsComparedAsAStringAndAlwaysPlacedAgain) {
    struct Case {
        const char *stored;
        const char *incoming;
        std::int32_t changed;
    };
    // The second and third pairs are prefixes of each other, so a comparison over just the shorter
    // length would miss the change.
    const Case cases[] = {
        {"ABCDE", "ABCDE", 0}, {"ABCDE", "ABCD", 1}, {"ABCD", "ABCDE", 1}, {"ABCDE", "ABCDF", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.incoming);
        open();
        const std::string stored = c.stored, incoming = c.incoming;
        parse(overlay_unit(0xC6, static_cast<std::uint8_t>(stored.size()), 0x9A, kDate, stored));
        player_->titleChanged = 0;
        // Impossible positions, so that the parser has to write them again even when the title is
        // the same. Four characters give x = 704 - 64 - 16 = 624, five give 608.
        player_->titleX = -1;
        player_->titleY = -1;
        parse(overlay_unit(0xC6, static_cast<std::uint8_t>(incoming.size()), 0x9A, kDate, incoming));
        EXPECT_EQ(player_->titleChanged, c.changed);
        EXPECT_STREQ(player_->title, c.incoming);
        EXPECT_EQ(player_->titleX, 704 - 16 * static_cast<std::int32_t>(incoming.size()) - 16);
        EXPECT_EQ(player_->titleY, 144);
        // Each case opens its own channel, so it is given back before the next one.
        Deco_DeletePlayer(player_->slot);
    }
}

TEST_F(Trailer, LongestTitleFillsItsBytesAndEndsInNul) {
    open();
    const std::string longest(44, 'T');
    // A value other than 0 behind the 44 characters, so the terminating NUL must be written by the
    // parser.
    player_->title[44] = 'x';
    parse(overlay_unit(0x40, 44, 0x00, kDate, longest));
    EXPECT_EQ(std::string(player_->title, 44), longest);
    EXPECT_EQ(player_->title[44], 0);
    // Pointer size shifts the fields of the structure, so the fixed offset holds only where
    // pointers have 4 bytes.
    if (sizeof(void *) == 4) {
        EXPECT_EQ(offsetof(DecoPlayer, title), 96u);
    }
}

TEST_F(Trailer, SecondTextBlock) {
    open(352, 288);
    BitWriter setup;
    setup.byte(0x80);
    write_text(setup, 5, 100, 200, "first");
    parse(setup);
    EXPECT_STREQ(player_->text, "first");
    EXPECT_EQ(player_->textX, 100);
    EXPECT_EQ(player_->textY, 200);

    struct Case {
        const char *name;
        std::uint32_t x, y;
        const char *sent;
        const char *kept;
        std::int32_t textX, textY;
    };
    // Valid positions end at 351, 287 in a 352 x 288 picture. The skipped cases come first because
    // the last one replaces the stored text and position.
    const Case cases[] = {
        {"x = W skipped", 352, 10, "skip", "first", 100, 200},
        {"y = H skipped", 10, 288, "skip", "first", 100, 200},
        {"far outside", 0xFFFF, 0xFFFF, "skip", "first", 100, 200},
        {"last pixel", 351, 287, "ok", "ok", 351, 287},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        w.byte(0x80);
        const std::string sent = c.sent;
        write_text(w, static_cast<std::uint8_t>(sent.size()), c.x, c.y, sent);
        parse(w);
        // The characters of a skipped text are still consumed, so the cursor ends behind the block
        // in every case.
        EXPECT_EQ(player_->cursor.bitPos, static_cast<std::int32_t>(w.bitCount()));
        EXPECT_STREQ(player_->text, c.kept);
        EXPECT_EQ(player_->textX, c.textX);
        EXPECT_EQ(player_->textY, c.textY);
    }

    BitWriter empty;
    empty.byte(0x80);
    write_text(empty, 0, 0, 0, "");
    // Filled completely, to show that a count of 0 clears the whole buffer and not just its first
    // byte. The position stays at the last accepted one.
    std::memset(player_->text, 'z', sizeof player_->text);
    parse(empty);
    for (char ch : player_->text) ASSERT_EQ(ch, 0);
    EXPECT_EQ(player_->textX, 351);
    EXPECT_EQ(player_->textY, 287);
}

// 255 is the largest count a byte can hold, and the NUL then takes the buffer's last byte. An
// overlay block with nothing to show comes first, so this also covers both blocks in one trailer.
TEST_F(Trailer, LongestTextEndsInNulInItsLastByte) {
    open();
    const std::string longest(255, 'L');
    BitWriter w;
    w.byte(0x80);
    write_overlay(w, 0x00, 0, 0x00, kDate, "");
    write_text(w, 255, 0, 0, longest);
    parse(w);
    EXPECT_EQ(std::string(player_->text, 255), longest);
    EXPECT_EQ(player_->text[255], 0);
    if (sizeof(void *) == 4) {
        EXPECT_EQ(offsetof(DecoPlayer, text) + 255, 291719u);
    }
}

TEST_F(Trailer, TextMarkerAtTheUnitsEndSetsEndOfData) {
    open();
    BitWriter w;
    w.byte(0x80).byte(0xEF).byte(0xEE);
    load(w, 0, 0);  // the count byte after the unit reads 0
    deco::parse_trailer_audio(player_);
    std::memset(player_->text, 'z', sizeof player_->text);
    deco::parse_trailer_overlay(player_);
    // The count is the first byte past the unit. It is read as 0 and clears the text without
    // setting endOfData.
    EXPECT_EQ(player_->endOfData, 0);
    EXPECT_EQ(player_->text[0], 0);

    // One byte shorter: the count now lies past the look-ahead's reach.
    BitWriter cut;
    cut.byte(0x80).byte(0xEF).byte(0xEE);
    load(cut, 0, 0);
    // The buffer is unchanged, but the unit now ends after 0xEF. The 0xEE is then the first byte
    // past the end and the count the second.
    player_->cursor.length = 2;
    deco::parse_trailer_audio(player_);
    deco::parse_trailer_overlay(player_);
    EXPECT_EQ(player_->endOfData, 1);
}

}  // namespace
