// The one place that asks the library about a channel besides its pictures.
// Deco_GetOverlay copies the overlay whole under the channel's own guard, so
// the display thread never sees half of one unit's overlay and half of the
// next while a feeding thread decodes.
#include "wall_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deco/deco.h>

namespace dtool {

namespace {

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        unsigned code, least;
        // n counts the continuation bytes and least is the smallest code that needs that length.
        // C0 and C1 could only begin overlong forms, so this range starts at C2.
        if (c >= 0xC2 && c < 0xE0) {
            n = 1, code = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c < 0xF0) {
            n = 2, code = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c < 0xF5) {
            n = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text makes the whole text count as not UTF-8.
        if (i + n >= bytes.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // least catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
        // 0x800.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

std::string overlay_text_utf8(std::string_view bytes) {
    // find gives npos when there is no NUL, which min turns into the full length.
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    // Decided once for the whole text: a single malformed byte makes each byte from 0x80 up read
    // as ISO 8859-1.
    const bool utf8 = is_utf8(bytes);
    std::string out;
    for (char c : bytes) {
        unsigned u = static_cast<unsigned char>(c);
        // 0x80 to 0x9F are control characters in ISO 8859-1 but ordinary continuation bytes in
        // UTF-8, hence the test of utf8.
        if (u < 0x20 || u == 0x7F || (!utf8 && u >= 0x80 && u < 0xA0)) {
            out += "\xEF\xBF\xBD";
        } else if (u < 0x80 || utf8) {
            out += c;
        } else {
            // Two-byte UTF-8 for a code from 0xA0 to 0xFF: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

bool read_overlay(int channel, OverlayView &out) {
    DecoOverlay o{};
    o.size = sizeof o;
    // out is written only after the call succeeds, so on false it keeps its earlier values.
    if (Deco_GetOverlay(channel, &o) != 0) return false;
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", o.osdYear, o.osdMonth, o.osdDay, o.osdHour,
                  o.osdMinute, o.osdSecond);
    out.date = date;
    out.dateShown = o.dateShown != 0;
    out.titleShown = o.titleShown != 0;
    // strnlen stops at the end of the array, so a title that fills it without a NUL is still read
    // within bounds.
    out.title = overlay_text_utf8(std::string_view(o.title, strnlen(o.title, sizeof o.title)));
    out.text = overlay_text_utf8(std::string_view(o.text, strnlen(o.text, sizeof o.text)));
    out.dateX = o.dateX;
    out.dateY = o.dateY;
    out.titleX = o.titleX;
    out.titleY = o.titleY;
    out.textX = o.textX;
    out.textY = o.textY;
    return true;
}

int ring_backlog(int channel) {
    // A null parameter block gives 0, which a caller cannot tell from an empty ring.
    const DecoPlayer *p = Deco_GetParam(channel);
    return p ? p->ringBacklog : 0;
}

bool read_status(int channel, StatusView &out) {
    DecoChannelStats s{};
    s.size = sizeof s;
    if (Deco_GetChannelStats(channel, &s) != 0) return false;
    out.decoded = s.picturesDecoded;
    out.delivered = s.picturesDelivered;
    out.dropped = s.picturesDropped;
    out.overruns = s.ringOverruns;
    out.skippedBusy = s.picturesSkippedBusy;
    out.driftCorrections = s.driftCorrections;
    return true;
}

}  // namespace dtool
