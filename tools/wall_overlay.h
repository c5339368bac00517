// What the wall reads from the library about a channel besides its
// pictures: the overlay to draw and the counters of its status line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dtool {

struct OverlayView {
    bool dateShown = false;
    bool titleShown = false;
    std::string date;   // "YYYY-MM-DD hh:mm:ss"
    std::string title;  // UTF-8
    std::string text;   // UTF-8
    int dateX = 0, dateY = 0, titleX = 0, titleY = 0, textX = 0, textY = 0;
};

// The channel's counters since it was opened.
struct StatusView {
    std::uint64_t decoded = 0;
    std::uint64_t delivered = 0;
    std::uint64_t dropped = 0;
    std::uint64_t overruns = 0;
    std::uint64_t skippedBusy = 0;
    std::uint64_t driftCorrections = 0;
};

// The channel's overlay as of its last unit, all of it from that unit;
// false for a channel not open.
bool read_overlay(int channel, OverlayView &out);
// Pictures left waiting in the ring at the last Deco_GetPicture.
int ring_backlog(int channel);
bool read_status(int channel, StatusView &out);

// Overlay text bytes up to the first NUL as UTF-8. The bytes carry no
// declared encoding: well-formed UTF-8 is kept, anything else is read as
// ISO 8859-1, a character per byte; control bytes are shown as U+FFFD.
std::string overlay_text_utf8(std::string_view bytes);

}  // namespace dtool
