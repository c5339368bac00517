// The calls beyond the legacy interface: the version, a channel's counters,
// a consistent copy of its overlay, its options and reported losses.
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
    if (!out || out->size < DECO_CHANNEL_STATS_V1_SIZE) return -1;
    const ChannelLock ring = lock_ring(index);
    if (!open_player(index, ring)) return -1;
    const ChannelState &channel = g_library.channels[index];
    const ChannelCounters &c = channel.counters;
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
    stats.picturesDamaged = counter_value(c.picturesDamaged);
    stats.unitsReportedLost = counter_value(c.unitsReportedLost);
    stats.picturesHeldForIntra = counter_value(c.picturesHeldForIntra);
    stats.picturesSkippedByReader = counter_value(c.picturesSkippedByReader);
    stats.waitingForIntra = channel.intraWait.waiting.load() ? 1 : 0;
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

// Both options calls change or read what the decode of a unit decides by,
// so the setter waits for a decode in progress; the reader does not.
DECO_API int32_t DECO_CALL Deco_SetChannelOption(int32_t index, int32_t option, int32_t value) {
    const ChannelLock decoding = lock_decoding(index);
    if (!open_player(index, decoding) || option != DECO_OPTION_WAIT_FOR_INTRA || (value != 0 && value != 1))
        return -1;
    intra_wait_enable(&g_library.channels[index].intraWait, value == 1);
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetChannelOption(int32_t index, int32_t option, int32_t *value) {
    const ChannelLock ring = lock_ring(index);
    if (!value || !open_player(index, ring) || option != DECO_OPTION_WAIT_FOR_INTRA) return -1;
    *value = g_library.channels[index].intraWait.enabled.load() ? 1 : 0;
    return 0;
}

// Taken between units: the next unit is the first after the loss.
DECO_API int32_t DECO_CALL Deco_ReportLoss(int32_t index) {
    const ChannelLock decoding = lock_decoding(index);
    if (!open_player(index, decoding)) return -1;
    ChannelState &channel = g_library.channels[index];
    count_event(channel.counters.unitsReportedLost);
    intra_wait_note_damage(&channel.intraWait);
    return 0;
}

}  // extern "C"
