#include "video/escape_reading.h"

namespace deco {

namespace {

constexpr std::int64_t kEscapeBits = 22;
// ESCAPE bits of a fifth of the coefficient bits or more choose the merge.
constexpr std::int64_t kMergedShareDivisor = 5;

}  // namespace

bool escape_reading_begin(EscapeReading *reading) {
    if (reading == nullptr || !reading->merged) return false;
    return reading->picturesMerged < kEscapeRemeasureInterval - 1;
}

void escape_reading_end(EscapeReading *reading, bool merged, const EscapeTally &tally) {
    if (reading == nullptr) return;
    if (merged) {
        ++reading->picturesMerged;
        return;
    }
    reading->picturesMerged = 0;
    // A picture read apart without coefficients leaves the choice as it was.
    if (tally.bits > 0) reading->merged = kEscapeBits * tally.escapes * kMergedShareDivisor >= tally.bits;
}

}  // namespace deco
