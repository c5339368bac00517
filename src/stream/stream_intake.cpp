// Taking stream units into a channel's input buffer.
#include <cstdint>
#include <cstring>

#include "api/frame_store.h"
#include "api/player_table.h"
#include "stream/bit_reader.h"
#include "stream/picture_driver.h"

namespace deco {

namespace {

// The offset after a unit of `length` bytes placed at `offset`: the next
// multiple of 8 beyond its end, so 1 to 8 bytes stay free behind every unit
// for the bit reader's look-ahead. Past the placement limit the next unit
// starts over at 0; a unit at the limit itself still fits, since no unit is
// longer than the limit less the 4 bytes the reader looks beyond it.
std::int32_t next_unit_offset(std::int32_t offset, std::int32_t length) {
    const std::int32_t next = offset + ((length + 8) & ~7);
    return next > kUnitPlacementLimit ? 0 : next;
}

}  // namespace

}  // namespace deco

using namespace deco;

extern "C" {

DECO_API int32_t DECO_CALL Deco_GetUnuseBuffer(int32_t index, uint8_t **area) {
    if (!area) return -1;
    DecoPlayer *player = open_player(index);
    if (!player) {
        *area = nullptr;
        return -1;
    }
    *area = player->inputBuffer + player->writeOffset;
    return player->writeOffset;
}

DECO_API int32_t DECO_CALL Deco_PutStreamData(int32_t index, const uint8_t *data, int32_t length) {
    DecoPlayer *player = open_player(index);
    if (!player || length < 0 || length > kMaxUnitLength || (!data && length > 0)) return -1;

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
    if (find_picture_start(player)) decode_picture(player);

    player->unitStart = player->writeOffset;
    return 0;
}

}  // extern "C"
