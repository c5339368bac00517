// Taking one stream unit into a channel: placement in the input buffer, the
// search for the picture start, and the decode of what follows it.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

// The offset after a unit of `length` bytes placed at `offset`.
std::int32_t next_unit_offset(std::int32_t offset, std::int32_t length);

// Copies the unit of `length` bytes (already checked) into the channel's
// input buffer and decodes it.
void take_unit(std::int32_t index, const std::uint8_t *data, std::int32_t length);

}  // namespace deco
