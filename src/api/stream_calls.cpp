// Taking stream units into a channel's input buffer.
#include <cstdint>

#include "core/library.h"
#include "format/unit_format.h"
#include "unit/unit_intake.h"

using namespace deco;

extern "C" {

// Shows the host where the next bytes go in a channel's input buffer and takes units in, holding
// the decode lock so that the write offset stays put during each call.
DECO_API int32_t DECO_CALL Deco_GetUnuseBuffer(int32_t index, uint8_t **area) {
    if (!area) return -1;
    const ChannelLock decoding = lock_decoding(index);
    DecoPlayer *player = open_player(index, decoding);
    if (!player) {
        *area = nullptr;
        return -1;
    }
    *area = player->inputBuffer + player->writeOffset;
    return player->writeOffset;
}

DECO_API int32_t DECO_CALL Deco_PutStreamData(int32_t index, const uint8_t *data, int32_t length) {
    const ChannelLock decoding = lock_decoding(index);
    // Null data is accepted only with length 0, and a refused unit leaves the channel untouched.
    if (!open_player(index, decoding) || length < 0 || length > kMaxUnitLength || (!data && length > 0)) return -1;
    take_unit(index, data, length);
    return 0;
}

}  // extern "C"
