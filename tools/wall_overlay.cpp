// The one place that asks the library about a channel besides its pictures.
// Deco_GetOverlay copies the overlay whole under the channel's own guard, so
// the display thread never sees half of one unit's overlay and half of the
// next while a feeding thread decodes.
#include "wall_overlay.h"

#include <cstdio>
#include <cstring>
#include <deco/deco.h>

namespace dtool {

std::string overlay_text_utf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        unsigned u = static_cast<unsigned char>(c);
        if (u == 0) break;
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            out += "\xEF\xBF\xBD";
        } else if (u < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

bool read_overlay(int channel, OverlayView &out) {
    DecoOverlay o{};
    o.size = sizeof o;
    if (Deco_GetOverlay(channel, &o) != 0) return false;
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", o.osdYear, o.osdMonth, o.osdDay, o.osdHour,
                  o.osdMinute, o.osdSecond);
    out.date = date;
    out.dateShown = o.dateShown != 0;
    out.titleShown = o.titleShown != 0;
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
