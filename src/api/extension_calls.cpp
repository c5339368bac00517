// The calls beyond the legacy interface: the version, a channel's counters
// and a consistent copy of its overlay.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/channel_counters.h"
#include "core/library.h"

using namespace deco;

namespace {

// Copies what fits of `filled` into the host's struct of out->size bytes;
// the host's size field stays as the host set it.
template <typename Struct>
void copy_to_host(Struct *out, Struct filled) {
    filled.size = out->size;
    std::memcpy(out, &filled, std::min<std::size_t>(out->size, sizeof filled));
}

}  // namespace

extern "C" {

DECO_API int32_t DECO_CALL Deco_GetVersion(void) { return DECO_VERSION; }

DECO_API int32_t DECO_CALL Deco_GetChannelStats(int32_t index, DecoChannelStats *out) {
    if (!out || out->size < sizeof(DecoChannelStats)) return -1;
    const ChannelLock ring = lock_ring(index);
    if (!open_player(index, ring)) return -1;
    const ChannelCounters &c = g_library.channels[index].counters;
    DecoChannelStats stats{};
    stats.unitsTaken = counter_value(c.unitsTaken);
    stats.bytesTaken = counter_value(c.bytesTaken);
    stats.unitsWithoutPicture = counter_value(c.unitsWithoutPicture);
    stats.picturesDecoded = counter_value(c.picturesDecoded);
    stats.picturesDelivered = counter_value(c.picturesDelivered);
    stats.picturesDropped = counter_value(c.picturesDropped);
    stats.picturesSkippedBusy = counter_value(c.picturesSkippedBusy);
    stats.ringOverruns = counter_value(c.ringOverruns);
    stats.picturesHandedOut = counter_value(c.picturesHandedOut);
    stats.audioFramesDecoded = counter_value(c.audioFramesDecoded);
    stats.audioFramesPlayed = counter_value(c.audioFramesPlayed);
    stats.driftCorrections = counter_value(c.driftCorrections);
    copy_to_host(out, stats);
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetOverlay(int32_t index, DecoOverlay *out) {
    if (!out || out->size < sizeof(DecoOverlay)) return -1;
    // The ring lock keeps the channel open (a new channel's record is
    // cleared under it) without waiting for a decode; the trailer writes the
    // overlay fields under the overlay lock.
    const ChannelLock ring = lock_ring(index);
    DecoPlayer *player = open_player(index, ring);
    if (!player) return -1;
    DecoOverlay overlay{};
    {
        const std::lock_guard<std::mutex> lock(g_library.channels[index].overlayLock);
        overlay.osdYear = player->osdYear;
        overlay.osdMonth = player->osdMonth;
        overlay.osdDay = player->osdDay;
        overlay.osdHour = player->osdHour;
        overlay.osdMinute = player->osdMinute;
        overlay.osdSecond = player->osdSecond;
        overlay.dateShown = player->dateShown;
        overlay.titleShown = player->titleShown;
        overlay.layoutByte = player->layoutByte;
        overlay.flagsByte = player->flagsByte;
        overlay.dateX = player->dateX;
        overlay.dateY = player->dateY;
        overlay.titleX = player->titleX;
        overlay.titleY = player->titleY;
        overlay.textX = player->textX;
        overlay.textY = player->textY;
        overlay.dateChanged = player->dateChanged;
        overlay.titleChanged = player->titleChanged;
        std::memcpy(overlay.title, player->title, sizeof overlay.title);
        std::memcpy(overlay.text, player->text, sizeof overlay.text);
        player->dateChanged = 0;
        player->titleChanged = 0;
    }
    copy_to_host(out, overlay);
    return 0;
}

}  // extern "C"
