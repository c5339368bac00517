// The trailer after the last macroblock: stuffing, audio header and frames,
// then the optional overlay block (0xEE) and second-text block (0xEF 0xEE).
// Nothing here is byte-aligned; every byte is 8 bits from the bit reader.
#include "unit/trailer.h"

#include <cstring>

#include "core/frame_store.h"
#include "format/unit_format.h"
#include "bitstream/bit_reader.h"

namespace deco {

namespace {

constexpr std::int32_t kTextBytes = sizeof(DecoPlayer::text);
constexpr std::int32_t kTitleBytes = sizeof(DecoPlayer::title);

// Reads count bytes as count get_bits(8) would, bytes past the unit's end
// reading 31, but a byte at a time instead of a bit window per byte.
void read_bytes(DecoPlayer *player, std::uint8_t *out, std::int32_t count) {
    StreamCursor &cursor = player->cursor;
    const std::int32_t first = cursor.bitPos >> 3;
    const int shift = cursor.bitPos & 7;
    // get_bits(8) reads real bytes while its byte index is at most length.
    std::int32_t real = cursor.length - first + 1;
    if (real < 0) real = 0;
    if (real > count) real = count;
    if (real > 0) {
        const std::uint8_t *p = cursor.data + first;
        if (shift == 0) {
            std::memcpy(out, p, static_cast<std::size_t>(real));
        } else {
            for (std::int32_t i = 0; i < real; ++i)
                out[i] = static_cast<std::uint8_t>((p[i] << shift) | (p[i + 1] >> (8 - shift)));
        }
    }
    if (real < count) {
        std::memset(out + real, static_cast<int>(kEndOfDataValue), static_cast<std::size_t>(count - real));
        player->endOfData = 1;
    }
    cursor.bitPos += 8 * count;
}

// Date and title are laid out for a 352-pixel-wide picture, scaled by q.
std::int32_t overlay_scale(const DecoPlayer *player) {
    const std::int32_t q = player->width / 352;
    return q == 0 ? 1 : q;
}

void read_date(DecoPlayer *player, std::uint32_t layout) {
    std::uint8_t date[6];
    read_bytes(player, date, 6);
    if (date[5] != player->osdSecond) player->dateChanged = 1;
    player->osdYear = date[0] + 2000;
    player->osdMonth = date[1];
    player->osdDay = date[2];
    player->osdHour = date[3];
    player->osdMinute = date[4];
    player->osdSecond = date[5];
    player->dateX = (layout & 0x80) ? player->width - 152 * overlay_scale(player) - 16 : 4;
    player->dateY = static_cast<std::int32_t>((layout & 0x70) >> 4) * player->height / 8;
}

std::int32_t bounded_length(const char *s, std::int32_t limit) {
    std::int32_t n = 0;
    while (n < limit && s[n] != 0) ++n;
    return n;
}

void read_title(DecoPlayer *player, std::uint32_t layout, std::int32_t length) {
    char incoming[kMaxTitleLength + 1];
    read_bytes(player, reinterpret_cast<std::uint8_t *>(incoming), length);
    incoming[length] = 0;
    // Compared and copied as a string: a NUL inside the bytes ends the title.
    const std::int32_t used = bounded_length(incoming, length);
    if (std::memcmp(incoming, player->title, static_cast<std::size_t>(used) + 1) != 0) {
        std::memcpy(player->title, incoming, static_cast<std::size_t>(used) + 1);
        player->titleChanged = 1;
    }
    const std::int32_t shown = bounded_length(player->title, kTitleBytes - 1);
    player->titleX = (layout & 0x08) ? player->width - 8 * overlay_scale(player) * shown - 16 : 4;
    player->titleY = static_cast<std::int32_t>(layout & 7) * player->height / 8;
}

// Returns false when the title length ends the trailer.
bool read_overlay_block(DecoPlayer *player) {
    skip_bits(player, 8);
    const std::uint32_t flags = get_bits(player, 8);
    const std::uint32_t titleLength = get_bits(player, 8);
    if (titleLength > std::uint32_t(kMaxTitleLength)) return false;
    const std::uint32_t layout = get_bits(player, 8);

    player->dateShown = static_cast<std::uint8_t>(flags & 0x80);
    player->titleShown = static_cast<std::uint8_t>(flags & 0x40);
    if (layout != player->layoutByte) {
        player->layoutByte = static_cast<std::uint8_t>(layout);
        player->titleChanged = 1;
        player->dateChanged = 1;
    }
    if (flags != player->flagsByte) {
        player->flagsByte = static_cast<std::uint8_t>(flags);
        player->titleChanged = 1;
        player->dateChanged = 1;
    }
    if ((flags & 0x80) && (flags & 0x3F)) read_date(player, layout);
    if ((flags & 0x40) && titleLength > 0)
        read_title(player, layout, static_cast<std::int32_t>(titleLength));
    return true;
}

void read_text_block(DecoPlayer *player) {
    skip_bits(player, 16);
    if ((player->cursor.bitPos >> 3) > player->cursor.length) player->endOfData = 1;
    const std::int32_t count = static_cast<std::int32_t>(get_bits(player, 8));
    if (count == 0) {
        std::memset(player->text, 0, sizeof player->text);
        return;
    }
    const std::int32_t x = static_cast<std::int32_t>(get_bits(player, 16));
    const std::int32_t y = static_cast<std::int32_t>(get_bits(player, 16));
    if (x < player->width && y < player->height) {
        player->textX = x;
        player->textY = y;
        read_bytes(player, reinterpret_cast<std::uint8_t *>(player->text), count);
        player->text[count] = 0;
    } else {
        char discarded[kTextBytes];
        read_bytes(player, reinterpret_cast<std::uint8_t *>(discarded), count);
    }
}

}  // namespace

void parse_trailer_audio(DecoPlayer *player) {
    while (show_bits(player, 1) == 0) skip_bits(player, 1);

    const std::uint32_t header = get_bits(player, 8);
    std::int32_t frames;
    if (header == kAudioKeepKindHeader) {
        frames = 1;
    } else if ((header >> 4) == 8) {
        player->audioKind = 0;
        frames = static_cast<std::int32_t>(header & 0x7F);
    } else {
        player->audioKind = 1;
        frames = static_cast<std::int32_t>(header & 0x3F);
    }
    if (frames > kMaxAudioFrames) frames = 0;
    player->audioFrameCount = frames;

    if (player->audioKind == 1)
        read_bytes(player, player->adpcmFrames, frames * kAdpcmFrameBytes);
    else
        read_bytes(player, player->currentStore.pcm, frames * kPcmFrameBytes);
}

void parse_trailer_overlay(DecoPlayer *player) {
    if (show_bits(player, 8) == kOverlayMarker && !read_overlay_block(player)) return;
    if (show_bits(player, 16) == kTextMarker) read_text_block(player);
}

}  // namespace deco
