/*
 * Hands out the marks of unchanged macroblocks for the next picture. The end call records both
 * stores and the size, and the next begin call compares them before it lets old marks stand.
 */
#include "video/same_pixels.h"

#include <cstring>

namespace deco {

void forget_same_pixels(SamePixels *same) { same->written = nullptr; }

std::uint8_t *same_pixels_begin(SamePixels *same, const DecoPlayer *player) {
    const bool whole = player->width % 16 == 0 && player->height % 16 == 0 && player->mbCols <= kMaxMbCols &&
                       player->mbRows <= kMaxMbRows;
    if (!whole) {
        forget_same_pixels(same);
        return nullptr;
    }
    // The two stores must have swapped roles since the last picture at the same size; otherwise
    // the marks start again from 0.
    const bool holds = same->written == player->referenceStore.y && same->readFrom == player->targetStore.y &&
                       same->width == player->width && same->height == player->height;
    if (!holds) std::memset(same->marks, 0, std::size_t(player->mbCols) * std::size_t(player->mbRows));
    return same->marks;
}

void same_pixels_end(SamePixels *same, const DecoPlayer *player) {
    same->written = player->targetStore.y;
    same->readFrom = player->referenceStore.y;
    same->width = player->width;
    same->height = player->height;
}

}  // namespace deco
