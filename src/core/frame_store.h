// Sizes and pointer formulas of the per-channel blocks.
#pragma once
#include <cstdint>

#include "deco/deco.h"
#include "format/unit_format.h"

namespace deco {

constexpr std::int32_t kRecordBytes = 291736;  // on a 32-bit build
constexpr std::int32_t kMaskBlockBytes = 1024;
constexpr std::int32_t kAdpcmBufferBytes = kMaxAudioFrames * kAdpcmFrameBytes;

// The four pointers of a frame store from its base and the picture size.
FrameStore frame_store_at(std::uint8_t *base, std::int32_t width, std::int32_t height);

}  // namespace deco
