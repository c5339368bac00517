// Library start and end, and opening, resizing and closing channels.
#include <cstdint>

#include "core/channel.h"
#include "core/library.h"
#include "core/library_lifecycle.h"
#include "format/unit_format.h"

using namespace deco;

extern "C" {

DECO_API int32_t DECO_CALL Deco_Init(void) { return library_init(); }

DECO_API int32_t DECO_CALL Deco_Clear(void) { return library_clear(); }

DECO_API int32_t DECO_CALL Deco_CreatePlayer(int32_t width, int32_t height, int32_t frameRate,
                                             int32_t bufNum, int32_t delayNum) {
    if (!library_started() || !picture_size_valid(width, height) || bufNum < 0 || delayNum < 0) return -1;
    return channel_open(width, height, frameRate, bufNum, delayNum);
}

// The decode lock is taken before the channel is looked at, so a decode or
// a create on the same index is either finished or not yet begun.
DECO_API void DECO_CALL Deco_DeletePlayer(int32_t index) {
    const ChannelLock decoding = lock_decoding(index);
    if (!open_player(index, decoding)) return;
    channel_close(index);
}

DECO_API int32_t DECO_CALL Deco_ChangeVideoParam(int32_t index, int32_t width, int32_t height) {
    const ChannelLock decoding = lock_decoding(index);
    if (!open_player(index, decoding) || !picture_size_valid(width, height)) return -1;
    return channel_resize(index, width, height) ? 0 : -1;
}

DECO_API DecoPlayer *DECO_CALL Deco_GetParam(int32_t index) {
    if (index < 0 || index >= kMaxPlayers || !library_started()) return nullptr;
    return record_at(index);
}

}  // extern "C"
