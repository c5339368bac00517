// The picture sizes the library accepts, checked by the tool before it
// opens a channel so that import never writes a file that decode refuses.
#pragma once
#include <string>

namespace dtool {

constexpr long long kMinPictureSide = 16;
constexpr long long kMaxPictureWidth = 1408, kMaxPictureHeight = 1152;
constexpr long long kMaxLumaPixels = 720 * 576;

// Empty when the library accepts width x height, else why not.
inline std::string picture_size_problem(long long width, long long height) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > kMaxPictureWidth || height > kMaxPictureHeight) return size + " is larger than 1408x1152";
    if (width < kMinPictureSide || height < kMinPictureSide) return size + " is smaller than 16x16";
    if (width * height > kMaxLumaPixels) return size + " has more than 720x576 = 414720 pixels";
    if (width % 2 || height % 2) return size + " has an odd side";
    return "";
}

}  // namespace dtool
