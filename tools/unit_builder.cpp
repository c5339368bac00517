/*
 * Packs a unit bit by bit into a BitSink, in the order inspect_unit_at reads it back, so a change
 * to the layout has to be made on both sides. A repeat unit goes through the same path with
 * made-up macroblock bits. The remaining functions are plain arithmetic: sharing audio frames
 * among pictures and moving a date by seconds through a day count.
 */
#include "unit_builder.h"
#include "format/unit_format.h"

#include "bits.h"

namespace dtool {

std::vector<std::uint8_t> build_unit(const UnitHeader &h, const std::uint8_t *mbData,
                                     std::size_t mbBitBegin, std::size_t mbBitEnd,
                                     const UnitAudio &audio, const UnitOverlay *overlay) {
    BitSink s;
    put_bits(s, 0x20, 22);  // sixteen 0 bits, a 1, group number 0
    // The value is split: 0x2ABCDE puts 0x2BCDE here and its top four bits, 0xA, after value16.
    put_bits(s, h.value22 & 0x3FFFF, 18);
    // Low byte first: 0x1234 is written as 0x34, 0x12.
    put_bits(s, h.value16 & 0xFF, 8);
    put_bits(s, (h.value16 >> 8) & 0xFF, 8);
    put_bits(s, 0, 2);
    put_bits(s, (h.value22 >> 18) & 0xF, 4);
    put_bits(s, 0, 4);
    put_bits(s, 0, 3);  // coding mode 0: no intra weighting
    put_bits(s, h.inter ? 1 : 0, 1);
    put_bits(s, 0, 4);  // no option flags
    put_bits(s, static_cast<std::uint32_t>(h.quantiser), 5);
    put_bits(s, 0, 2);
    // The header takes 81 bits, so the macroblock data starts off a byte boundary and must be
    // copied as bits.
    copy_bits(s, mbData, mbBitBegin, mbBitEnd);

    // The audio header begins with a 1 bit, so no stuffing precedes it.
    put_bits(s, static_cast<std::uint32_t>(audio.adpcm ? 0xC0 | audio.frames : 0x80 | audio.frames), 8);
    // The reader skips by the frame count, so bytes must hold exactly that many frames. PCM stops
    // at 15 because 16 would make the header 0x90, which reads as ADPCM.
    put_bytes(s, audio.bytes.data(), audio.bytes.size());

    if (overlay) {
        std::uint32_t flags = 0;
        // The reader expects a date only when 0x80 and one of the low six bits are both set.
        if (overlay->hasDate) flags |= 0x80 | 0x01;
        if (!overlay->title.empty()) flags |= 0x40;
        put_bits(s, deco::kOverlayMarker, 8);
        put_bits(s, flags, 8);
        put_bits(s, static_cast<std::uint32_t>(overlay->title.size()), 8);
        put_bits(s, 0x07, 8);  // date at the top left, title in the bottom row at the left
        if (overlay->hasDate) {
            const OverlayDate &d = overlay->date;
            // One byte holds the year from 2000, so 2024 becomes 24.
            put_bits(s, static_cast<std::uint32_t>(d.year - 2000), 8);
            put_bits(s, static_cast<std::uint32_t>(d.month), 8);
            put_bits(s, static_cast<std::uint32_t>(d.day), 8);
            put_bits(s, static_cast<std::uint32_t>(d.hour), 8);
            put_bits(s, static_cast<std::uint32_t>(d.minute), 8);
            put_bits(s, static_cast<std::uint32_t>(d.second), 8);
        }
        put_bytes(s, reinterpret_cast<const std::uint8_t *>(overlay->title.data()), overlay->title.size());
        if (overlay->hasText) {
            put_bits(s, deco::kTextMarker, 16);
            put_bits(s, static_cast<std::uint32_t>(overlay->text.size()), 8);
            // Empty text is written as the marker and a count of 0, with no position.
            if (!overlay->text.empty()) {
                put_bits(s, static_cast<std::uint32_t>(overlay->textX), 16);
                put_bits(s, static_cast<std::uint32_t>(overlay->textY), 16);
                put_bytes(s, reinterpret_cast<const std::uint8_t *>(overlay->text.data()), overlay->text.size());
            }
        }
    }
    std::vector<std::uint8_t> unit = std::move(s.bytes);
    unit.push_back(0);
    return unit;
}

std::vector<std::uint8_t> build_repeat_unit(int width, int height, const UnitAudio &pcm) {
    // For 176x144 this is 11 x 9 = 99 macroblocks: 13 bytes are filled and 99 bits of them copied.
    std::size_t macroblocks = static_cast<std::size_t>(width / 16) * static_cast<std::size_t>(height / 16);
    std::vector<std::uint8_t> skipped((macroblocks + 7) / 8, 0xFF);  // one COD bit of 1 per macroblock
    UnitHeader header;
    // Only inter pictures carry the COD bit.
    header.inter = 1;
    return build_unit(header, skipped.data(), 0, macroblocks, pcm, nullptr);
}

int frames_for_picture(long long k, int rate) {
    if (rate <= 0) return 0;
    // The difference of two running totals, so rounding never builds up: a rate of 10 gives 2, 3,
    // 2, 3 frames.
    return static_cast<int>((k + 1) * 25 / rate - k * 25 / rate);
}

namespace {

long long days_from_civil(long long y, int m, int d) {
    // Years are counted from March, which puts the leap day last. 1970-01-01 gives day 0.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long long z, int &y, int &m, int &d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    // The corrections remove leap days, so day 1460 stays in year 3 as its 29 February.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

OverlayDate advance_date(const OverlayDate &start, long long seconds) {
    long long t = days_from_civil(start.year, start.month, start.day) * 86400 + start.hour * 3600LL +
                  start.minute * 60LL + start.second + seconds;
    // Rounds down for negative times too: t = -1 gives day -1 and 23:59:59.
    long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    long long rest = t - days * 86400;
    OverlayDate d;
    civil_from_days(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

}  // namespace dtool
