// Which macroblocks hold the same pixels in the channel's two frame stores.
// A macroblock copied unchanged from the reference (not coded, zero vector)
// is such a one; when the next picture copies it again, the store it writes
// already holds those pixels and the copy is left out.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

constexpr int kMaxMbCols = 88;
constexpr int kMaxMbRows = 72;

struct SamePixels {
    // The stores and size of the picture that set the marks last; the marks
    // hold for the next picture only if it writes `readFrom` from `written`.
    const std::uint8_t *written;
    const std::uint8_t *readFrom;
    std::int32_t width, height;
    std::uint8_t marks[kMaxMbRows * kMaxMbCols];  // raster order, 1: same pixels
};

// Forgets every mark, for a channel whose stores are new.
void forget_same_pixels(SamePixels *same);

// Before a picture: the marks for it, cleared where they no longer hold, or
// null where none are kept (macroblocks that overlap at a width or height
// that is no multiple of 16, or more of them than the arrays hold).
std::uint8_t *same_pixels_begin(SamePixels *same, const DecoPlayer *player);
// After it, also one cut short: a macroblock it did not reach kept what
// its target held, so its mark still holds.
void same_pixels_end(SamePixels *same, const DecoPlayer *player);

}  // namespace deco
