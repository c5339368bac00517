// How a channel's coefficient reader takes ESCAPE at quantisers of 4 and
// more. Read apart, beside the 12-bit codes, it costs nothing where it is
// rare; merged into the pair lookups it spares a missed jump where it is
// common, and costs every other lookup a few instructions. Which one an
// inter picture takes follows the last one read apart; both read the same
// events. Below quantiser 4 ESCAPE is always merged.
#pragma once
#include <cstdint>

namespace deco {

// The ESCAPEs and the coefficient bits of the macroblocks of one picture
// that were read apart.
struct EscapeTally {
    std::int64_t escapes, bits;
};

// The choice for the channel's inter pictures. Intra pictures are read
// apart: their ESCAPEs are as common as in the inter pictures that gain
// from the merge, and yet they lose from it.
struct EscapeReading {
    bool merged;                  // for the next inter picture
    std::int32_t picturesMerged;  // since the last one read apart
};

// The choice for an inter picture: merged when the last one read apart
// spent a fifth or more of those bits on ESCAPEs (22 bits each; measured,
// the streams that gain from the merge spend 24 % or more, those that lose
// 10 % or less), except for one picture in kEscapeRemeasureInterval, which
// is read apart so that the share is measured again. Without a reading,
// apart.
constexpr std::int32_t kEscapeRemeasureInterval = 16;
bool escape_reading_begin(EscapeReading *reading);
// After the picture: the choice for the next one.
void escape_reading_end(EscapeReading *reading, bool merged, const EscapeTally &tally);

}  // namespace deco
