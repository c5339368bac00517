// Opening, resizing and closing channels.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

// Claims the lowest free record, starts it afresh and allocates the
// channel's blocks; the index, or -1 (nothing allocated, the record free).
std::int32_t channel_open(std::int32_t width, std::int32_t height, std::int32_t frameRate,
                          std::int32_t bufNum, std::int32_t delayNum);
// Both with the channel's decode lock held; they take its ring lock for
// what a picture call reads.
void channel_close(std::int32_t index);
// A new picture size for an open channel; false, with nothing changed, when
// a larger ring is needed and cannot be had.
bool channel_resize(std::int32_t index, std::int32_t width, std::int32_t height);

// A zero-filled ring of `slots` slots of `slotBytes` bytes, or null when the
// size overflows the address space or the memory cannot be had.
std::uint8_t *allocate_ring(std::int32_t slots, std::int32_t slotBytes);

}  // namespace deco
