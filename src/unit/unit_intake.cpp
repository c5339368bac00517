#include "unit/unit_intake.h"

#include <cstring>

#include "bitstream/bit_reader.h"
#include "video/picture_header.h"
#include "core/library.h"
#include "format/unit_format.h"
#include "unit/picture_driver.h"

namespace deco {

// The next multiple of 8 beyond the unit's end, so 1 to 8 bytes stay free
// behind every unit for the bit reader's look-ahead. Past the placement
// limit the next unit starts over at 0; a unit at the limit itself still
// fits, since no unit is longer than the limit less the 4 bytes the reader
// looks beyond it.
std::int32_t next_unit_offset(std::int32_t offset, std::int32_t length) {
    const std::int32_t next = offset + ((length + 8) & ~7);
    return next > kUnitPlacementLimit ? 0 : next;
}

void take_unit(std::int32_t index, const std::uint8_t *data, std::int32_t length) {
    DecoPlayer *player = g_library.players[index];
    const std::int32_t placement = player->writeOffset;
    std::uint8_t *unit = player->inputBuffer + placement;
    // The host may have built the unit in place, or partly overlapping.
    if (length > 0) std::memmove(unit, data, std::size_t(length));
    player->writeOffset = next_unit_offset(placement, length);

    player->unitStart = placement;
    player->cursor.data = unit;
    player->cursor.bitPos = 0;
    player->cursor.length = length;
    player->endOfData = 0;
    ChannelState *channel = &g_library.channels[index];
    count_event(channel->counters.unitsTaken);
    count_event(channel->counters.bytesTaken, std::uint64_t(length));
    if (find_picture_start(player)) {
        decode_picture(player, channel);
    } else {
        count_event(channel->counters.unitsWithoutPicture);
        intra_wait_note_damage(&channel->intraWait);
    }

    player->unitStart = player->writeOffset;
}

}  // namespace deco
