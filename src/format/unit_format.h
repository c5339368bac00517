// The stream unit's layout and the limits of a channel: the constants that
// the decoder and the tools that write or read units share.
#pragma once
#include <cstdint>

namespace deco {

// Placement of units in the channel's input buffer.
constexpr std::int32_t kInputBufferBytes = 0x80000;
constexpr std::int32_t kUnitPlacementLimit = 0x40000;
// The bit reader looks up to 4 bytes past a unit, so a unit placed at the
// limit must end 4 bytes before the buffer's half.
constexpr std::int32_t kMaxUnitLength = kUnitPlacementLimit - 4;

// Audio frames of a unit: 40 ms of 8000 Hz 16-bit mono.
constexpr std::int32_t kSamplesPerAudioFrame = 320;
constexpr std::int32_t kPcmFrameBytes = 640;
constexpr std::int32_t kAdpcmFrameBytes = 160;
constexpr std::int32_t kMaxAudioFrames = 30;
constexpr std::int32_t kAudioSampleRate = 8000;

// The picture coding type, as the record's pictureType holds it.
constexpr std::int32_t kIntraPicture = 0;
constexpr std::int32_t kInterPicture = 1;

// Trailer markers.
constexpr std::uint32_t kAudioKeepKindHeader = 0xEE;  // audio header byte that keeps the last kind
constexpr std::uint32_t kOverlayMarker = 0xEE;         // 8 bits before the overlay block
constexpr std::uint32_t kTextMarker = 0xEFEE;          // 16 bits before the second-text block
constexpr std::int32_t kMaxTitleLength = 44;
constexpr std::int32_t kMaxTextLength = 255;

// Picture sizes a channel accepts: even, within the macroblock arrays and
// the frame store.
constexpr std::int32_t kMinWidth = 16, kMaxWidth = 1408;
constexpr std::int32_t kMinHeight = 16, kMaxHeight = 1152;
constexpr std::int32_t kMaxLumaPixels = 720 * 576;

// A frame store: the largest picture, then the PCM area of one unit.
constexpr std::int32_t kFrameStoreBytes = kMaxLumaPixels * 3 / 2 + kMaxAudioFrames * kPcmFrameBytes;

constexpr bool picture_size_valid(std::int32_t width, std::int32_t height) {
    if (width < kMinWidth || width > kMaxWidth || width % 2 != 0) return false;
    if (height < kMinHeight || height > kMaxHeight || height % 2 != 0) return false;
    return width * height <= kMaxLumaPixels;
}

// Bytes of one picture in planar 4:2:0: 3 x W x H / 2.
constexpr std::int32_t picture_bytes(std::int32_t width, std::int32_t height) {
    return 3 * width * height / 2;
}

}  // namespace deco
