/*
 * Finds the picture in a unit and walks it to learn where its trailer ends. The macroblock walk
 * depends on the picture size given, so a wrong size tends to leave the trailer's end far from the
 * end of the unit, and unit_fits_size tests just that. The start search is separate from the
 * inspection, so that one unit can be inspected under several sizes after a single search. Audio
 * kind carries over between units only through previousAdpcm, which the caller keeps.
 */
#include "unit_reader.h"
#include "format/unit_format.h"

#include "bits.h"
#include "h263_stream.h"

#include <cstring>

namespace dtool {

namespace {

constexpr std::uint32_t kPictureStartCode = 0x20;  // 22 bits
constexpr int kPictureStartBits = 22;

// The 22 bits from bit `at` (bytes past the end read as 0).
std::uint32_t bits22_at(const std::uint8_t *data, std::size_t size, std::size_t at) {
    // Four bytes leave at least 25 bits after dropping up to 7, enough for the 22 wanted.
    std::uint32_t window = 0;
    for (std::size_t i = at / 8; i < at / 8 + 4; ++i) window = (window << 8) | (i < size ? data[i] : 0u);
    return (window << (at % 8)) >> (32 - kPictureStartBits);
}

}  // namespace

std::size_t find_picture_start(const std::uint8_t *data, std::size_t size) {
    const std::size_t endBit = size * 8;
    // A start code may begin at any bit, but its sixteen 0 bits always contain one whole zero
    // byte, so only the surroundings of such bytes are tried. A zero in byte 3 allows starts at
    // bits 16 to 24.
    std::size_t tried = 0;  // the bits before this one have been tried
    for (std::size_t zero = 0; zero < size; ++zero) {
        const void *hit = std::memchr(data + zero, 0, size - zero);
        if (!hit) break;
        zero = static_cast<std::size_t>(static_cast<const std::uint8_t *>(hit) - data);
        // The starts whose sixteen 0 bits cover this byte: bits 8z-8 .. 8z.
        std::size_t first = zero > 0 ? 8 * zero - 8 : 0;
        // Neighbouring zero bytes share candidate starts; these are not tried twice.
        if (first < tried) first = tried;
        for (std::size_t at = first; at <= 8 * zero && at + kPictureStartBits <= endBit; ++at) {
            if (bits22_at(data, size, at) == kPictureStartCode) return at;
        }
        tried = 8 * zero + 1;
    }
    return kNoPictureStart;
}

UnitInfo inspect_unit(const std::uint8_t *data, std::size_t size, int width, int height, bool previousAdpcm) {
    return inspect_unit_at(data, size, find_picture_start(data, size), width, height, previousAdpcm);
}

UnitInfo inspect_unit_at(const std::uint8_t *data, std::size_t size, std::size_t startBit, int width, int height,
                         bool previousAdpcm) {
    UnitInfo info;
    if (startBit == kNoPictureStart) return info;
    BitReader r;
    r.data = data;
    r.size = size;
    r.pos = startBit;
    std::size_t endBit = size * 8;
    info.hasStart = true;
    skip_bits(r, 22);
    std::uint32_t a = read_bits(r, 18);
    std::uint32_t b = read_bits(r, 8);
    std::uint32_t c = read_bits(r, 8);
    skip_bits(r, 2);
    std::uint32_t d = read_bits(r, 4);
    skip_bits(r, 4);
    // Joins the two parts that build_unit writes apart.
    info.value22 = a + (d << 18);
    info.value16 = b + 256 * c;
    info.weightMode = static_cast<int>(read_bits(r, 3));
    info.pictureType = static_cast<int>(read_bits(r, 1));
    info.options = static_cast<int>(read_bits(r, 4));
    info.quantiser = static_cast<int>(read_bits(r, 5));
    skip_bits(r, 2);
    // One test after the last field covers all the header reads.
    if (r.overrun) {
        info.trailerError = "header ends early";
        return info;
    }
    MacroblockSyntax syntax;
    syntax.deco = true;
    syntax.intraVectors = (info.options & 1) != 0;
    if (!walk_macroblocks(r, width / 16, height / 16, info.pictureType, syntax, endBit, info.trailerError)) {
        return info;
    }
    while (r.pos < endBit && peek_bits(r, 1) == 0) skip_bits(r, 1);
    // Zero bits before this point were stuffing, since the audio header begins with a 1.
    if (r.pos + 8 > endBit) {
        info.trailerError = "no audio header";
        return info;
    }
    info.trailerFound = true;
    info.audioHeader = static_cast<int>(read_bits(r, 8));
    int frameBytes;
    // Has to come first, as one of the branches below would otherwise take this value as a kind
    // and a count.
    if (info.audioHeader == deco::kAudioKeepKindHeader) {
        info.audioKind = previousAdpcm ? "adpcm" : "pcm";
        info.audioFrames = 1;
        frameBytes = previousAdpcm ? deco::kAdpcmFrameBytes : deco::kPcmFrameBytes;
    } else if ((info.audioHeader >> 4) == 8) {
        info.audioKind = "pcm";
        // The high four bits are 8, so the count is 0 to 15: 0x85 means 5 frames.
        info.audioFrames = info.audioHeader & 0x7F;
        frameBytes = deco::kPcmFrameBytes;
    } else {
        info.audioKind = "adpcm";
        info.audioFrames = info.audioHeader & 0x3F;
        frameBytes = deco::kAdpcmFrameBytes;
    }
    // A count above the limit is read as no audio.
    if (info.audioFrames > deco::kMaxAudioFrames) info.audioFrames = 0;
    skip_bits(r, info.audioFrames * frameBytes * 8);
    info.trailerEndBit = r.pos;
    // Needs room for the four fixed bytes: marker, flags, title length and positions.
    if (peek_bits(r, 8) == deco::kOverlayMarker && r.pos + 32 <= endBit) {
        info.overlayBlock = true;
        skip_bits(r, 8);
        std::uint32_t flags = read_bits(r, 8);
        std::uint32_t titleLength = read_bits(r, 8);
        info.trailerEndBit = r.pos;
        // The title cannot be skipped reliably, so the trailer's end stays just after the length
        // byte.
        if (titleLength > std::uint32_t(deco::kMaxTitleLength)) return info;
        skip_bits(r, 8);
        // Six date fields of one byte each.
        if ((flags & 0x80) && (flags & 0x3F)) skip_bits(r, 48);
        if ((flags & 0x40) && titleLength > 0) skip_bits(r, static_cast<int>(8 * titleLength));
        info.trailerEndBit = r.pos;
    }
    if (peek_bits(r, 16) == deco::kTextMarker && r.pos + 24 <= endBit) {
        info.secondTextBlock = true;
        skip_bits(r, 16);
        std::uint32_t count = read_bits(r, 8);
        // Two 16-bit coordinates come before the text: 5 characters make 32 + 40 = 72 bits.
        if (count > 0) skip_bits(r, static_cast<int>(32 + 8 * count));
        info.trailerEndBit = r.pos;
    }
    return info;
}

bool unit_fits_size(const UnitInfo &info, std::size_t unitBytes) {
    // A unit may close with a few bytes of padding; a picture read with the
    // wrong size leaves its trailer somewhere in the middle or past the end.
    constexpr std::size_t kPaddingBits = 8 * 8;
    std::size_t endBit = unitBytes * 8;
    // The end is compared first, because the unsigned difference would wrap for a trailer past it.
    // In a unit of 100 bytes the trailer must end between bits 736 and 800.
    return info.trailerFound && info.trailerEndBit <= endBit && endBit - info.trailerEndBit <= kPaddingBits;
}

}  // namespace dtool
