// Both sides of a channel's ring of decoded pictures: the driver puts each
// finished picture in; the host's display timer takes them out at an even
// rate after the playout delay.
#pragma once
#include <cstdint>

#include "core/library.h"
#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// Copies the finished picture into the write slot with `copy` and advances
// the write position (rings of two or more slots only), counting the
// delivery and an overrun. With the ring lock held, as the three calls of
// the host's side that follow.
void ring_put_picture(DecoPlayer *player, ChannelState *channel, std::int32_t slotBytes, PictureCopyFn copy);

// The next picture to show, or null: none waiting, or the delay not yet
// reached. Runs a drift step after a hand-out.
std::uint8_t *ring_take_picture(DecoPlayer *player, ChannelState *channel);
// The picture handed out last (the newest decoded one without a ring).
std::uint8_t *ring_current_picture(DecoPlayer *player);
// Changes the delay, dropping or waiting for pictures to match it.
void ring_set_delay(DecoPlayer *player, ChannelState *channel, std::int32_t delayNum);
// Replaces the ring by an empty one of `slots` slots; false, with the old
// ring kept, when it cannot be had. With the decode lock held; takes the
// ring lock for the exchange.
bool ring_set_slots(std::int32_t index, std::int32_t slots);

}  // namespace deco
