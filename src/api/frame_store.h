// Sizes and pointer formulas of the per-channel blocks.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

constexpr std::int32_t kRecordBytes = 291736;            // on a 32-bit build
constexpr std::int32_t kInputBufferBytes = 0x80000;
constexpr std::int32_t kUnitPlacementLimit = 0x40000;
constexpr std::int32_t kMaxUnitLength = kUnitPlacementLimit - 4;
constexpr std::int32_t kPcmFrameBytes = 640;
constexpr std::int32_t kMaxAudioFrames = 30;
constexpr std::int32_t kFrameStoreBytes = 720 * 576 * 3 / 2 + kMaxAudioFrames * kPcmFrameBytes;
constexpr std::int32_t kMaskBlockBytes = 1024;
constexpr std::int32_t kAdpcmFrameBytes = 160;
constexpr std::int32_t kAdpcmBufferBytes = kMaxAudioFrames * kAdpcmFrameBytes;

constexpr std::int32_t kMinWidth = 16, kMaxWidth = 1408;
constexpr std::int32_t kMinHeight = 16, kMaxHeight = 1152;
constexpr std::int32_t kMaxLumaPixels = 720 * 576;

// The size rule for Deco_CreatePlayer and Deco_ChangeVideoParam.
bool picture_size_valid(std::int32_t width, std::int32_t height);

// Bytes of one picture in planar 4:2:0: 3 x W x H / 2.
inline std::int32_t picture_bytes(std::int32_t width, std::int32_t height) {
    return 3 * width * height / 2;
}

// The four pointers of a frame store from its base and the picture size.
FrameStore frame_store_at(std::uint8_t *base, std::int32_t width, std::int32_t height);

}  // namespace deco
