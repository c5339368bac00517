// The host's side of the picture ring: slot count, delay, and taking pictures.
#include <cstdint>

#include "core/library.h"
#include "unit/host_picture.h"
#include "unit/picture_ring.h"

using namespace deco;

namespace {

// The open channel's record, or null with a null picture stored.
DecoPlayer *open_for_picture(std::int32_t index, const ChannelLock &lock, std::uint8_t **picture) {
    DecoPlayer *player = open_player(index, lock);
    if (!player) *picture = nullptr;
    return player;
}

}  // namespace

// The picture calls take only the ring lock, so they never wait for a whole
// decode; the calls that replace the ring take the decode lock first.

extern "C" {

DECO_API int32_t DECO_CALL Deco_GetBufNum(int32_t index) {
    const ChannelLock ring = lock_ring(index);
    const DecoPlayer *player = open_player(index, ring);
    return player ? player->bufNum : -1;
}

DECO_API int32_t DECO_CALL Deco_SetBufNum(int32_t index, int32_t bufNum) {
    const ChannelLock decoding = lock_decoding(index);
    if (!open_player(index, decoding) || bufNum < 0) return -1;
    return ring_set_slots(index, bufNum) ? 0 : -1;
}

DECO_API int32_t DECO_CALL Deco_SetDelayNum(int32_t index, int32_t delayNum) {
    const ChannelLock ring = lock_ring(index);
    DecoPlayer *player = open_player(index, ring);
    // A negative delay would move the read position beyond the newest picture.
    if (!player || delayNum < 0) return -1;
    ring_set_delay(player, &g_library.channels[index], delayNum);
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetPicture(int32_t index, uint8_t **picture) {
    if (!picture) return -1;
    const ChannelLock ring = lock_ring(index);
    DecoPlayer *player = open_for_picture(index, ring, picture);
    if (!player) return -1;
    *picture = ring_take_picture(player, &g_library.channels[index]);
    return 0;
}

// The picture is copied under the ring lock, so the decoder's next ring copy
// waits for it and the slot stays whole. Without a ring the picture is the
// decoder's frame store: the decode lock is taken too, first, as everywhere.
DECO_API int32_t DECO_CALL Deco_CopyPicture(int32_t index, DecoPictureCopy *dst) {
    if (!dst || dst->size < sizeof(DecoPictureCopy)) return -1;
    ChannelLock decoding;
    ChannelLock ring = lock_ring(index);
    DecoPlayer *player = open_player(index, ring);
    if (player && player->bufNum == 0) {
        ring.unlock();
        decoding = lock_decoding(index);
        if (!open_player(index, decoding)) return -1;
        ring = ChannelLock(g_library.channels[index].ringLock);
        player = open_player(index, ring);
    }
    if (!player) return -1;
    dst->width = player->width;
    dst->height = player->height;
    if (!host_picture_fits(*dst, player->width, player->height)) return -1;
    const std::uint8_t *picture = ring_take_picture(player, &g_library.channels[index]);
    if (!picture) return 0;
    copy_to_host_picture(picture, player->width, player->height, *dst);
    return 1;
}

DECO_API int32_t DECO_CALL Deco_GetCurPicture(int32_t index, uint8_t **picture) {
    if (!picture) return -1;
    const ChannelLock ring = lock_ring(index);
    DecoPlayer *player = open_for_picture(index, ring, picture);
    if (!player) return -1;
    *picture = ring_current_picture(player);
    return 0;
}

DECO_API int32_t DECO_CALL Deco_GetLastPicture(int32_t index, uint8_t **picture) {
    if (!picture) return -1;
    const ChannelLock ring = lock_ring(index);
    const DecoPlayer *player = open_for_picture(index, ring, picture);
    if (player) *picture = player->currentStore.y;
    return 0;
}

}  // extern "C"
