// The picture sizes the library accepts (the limits shared with it), with
// the reason for a refusal, checked by the tool before it opens a channel so
// that import never writes a file that decode refuses.
#pragma once
#include <string>

#include "format/unit_format.h"

namespace dtool {

// Empty when the library accepts width x height, else why not. Takes any
// size the command line can give without overflow.
inline std::string picture_size_problem(long long width, long long height) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width > deco::kMaxWidth || height > deco::kMaxHeight) {
        return size + " is larger than the library decodes (sides up to " + std::to_string(deco::kMaxWidth) + " by " +
               std::to_string(deco::kMaxHeight) + ", at most " + std::to_string(deco::kMaxLumaPixels) +
               " pixels as in 720x576)";
    }
    if (width < deco::kMinWidth || height < deco::kMinHeight) {
        return size + " is smaller than " + std::to_string(deco::kMinWidth) + "x" + std::to_string(deco::kMinHeight);
    }
    if (width * height > deco::kMaxLumaPixels) {
        return size + " has more than " + std::to_string(deco::kMaxLumaPixels) + " pixels (720x576)";
    }
    if (!deco::picture_size_valid(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
        return size + " has an odd side";
    }
    return "";
}

}  // namespace dtool
