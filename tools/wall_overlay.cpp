// The one place that reads the channel record. The record's overlay fields
// are written by the feeding thread while the display thread reads them, so
// a picture may now and then be drawn with half of the next unit's overlay.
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
    const DecoPlayer *p = Deco_GetParam(channel);
    if (!p || p->slot != channel) return false;
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", p->osdYear, p->osdMonth, p->osdDay, p->osdHour,
                  p->osdMinute, p->osdSecond);
    out.date = date;
    out.dateShown = p->dateShown != 0;
    out.titleShown = p->titleShown != 0;
    out.title = overlay_text_utf8(std::string_view(p->title, strnlen(p->title, sizeof p->title)));
    out.text = overlay_text_utf8(std::string_view(p->text, strnlen(p->text, sizeof p->text)));
    out.dateX = p->dateX;
    out.dateY = p->dateY;
    out.titleX = p->titleX;
    out.titleY = p->titleY;
    out.textX = p->textX;
    out.textY = p->textY;
    return true;
}

int ring_backlog(int channel) {
    const DecoPlayer *p = Deco_GetParam(channel);
    return p ? p->ringBacklog : 0;
}

bool read_status(int channel, std::uint64_t hostUnitsFed, StatusView &out) {
    const DecoPlayer *p = Deco_GetParam(channel);
    if (!p || p->slot != channel) return false;
    out = StatusView{};
    out.decoded = hostUnitsFed;
    return true;
}

}  // namespace dtool
