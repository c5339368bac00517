/*
 * Turns one base pointer into y, u, v and pcm pointers; 176x144 gives offsets 0, 25344, 31680 and
 * 38016.
 */
#include "core/frame_store.h"

namespace deco {

FrameStore frame_store_at(std::uint8_t *base, std::int32_t width, std::int32_t height) {
    const std::int32_t d = width * height + 2 * (width / 2) * (height / 2);
    FrameStore store;
    store.y = base;
    store.u = base + (2 * d) / 3;
    store.v = base + (5 * d) / 6;
    store.pcm = base + d;
    return store;
}

}  // namespace deco
