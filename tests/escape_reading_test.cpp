#include <gtest/gtest.h>

#include "video/escape_reading.h"

namespace {

// The choice follows the share of the bits a picture read apart spent on
// ESCAPEs (22 bits each): a fifth or more merges. A picture without
// coefficient bits keeps the choice.
TEST(EscapeReading, ChoiceFollowsTheEscapeShare) {
    struct Case {
        bool before;
        std::int64_t escapes, bits;
        bool after;
    };
    const Case cases[] = {
        {false, 10, 1100, true},   // 220 of 1100 bits: a fifth
        {false, 10, 1101, false},  // just under
        {true, 1, 1000, false},
        {false, 0, 0, false},
        {true, 0, 0, true},
    };
    for (const Case &c : cases) {
        deco::EscapeReading reading{c.before, 0};
        deco::escape_reading_end(&reading, false, {c.escapes, c.bits});
        EXPECT_EQ(reading.merged, c.after) << c.escapes << " of " << c.bits;
    }
}

// Once merged, every kEscapeRemeasureInterval-th picture is read apart and
// measures the share again; without a reading every picture is read apart.
TEST(EscapeReading, MergedPicturesAreMeasuredAgainAtIntervals) {
    deco::EscapeReading reading{};
    EXPECT_FALSE(deco::escape_reading_begin(nullptr));
    EXPECT_FALSE(deco::escape_reading_begin(&reading));
    deco::escape_reading_end(&reading, false, {100, 2200});
    int apart = 0;
    for (int picture = 0; picture < 4 * deco::kEscapeRemeasureInterval; ++picture) {
        const bool merged = deco::escape_reading_begin(&reading);
        apart += merged ? 0 : 1;
        deco::escape_reading_end(&reading, merged, merged ? deco::EscapeTally{} : deco::EscapeTally{100, 2200});
    }
    EXPECT_EQ(apart, 4);
    // A measurement under the share ends the merge.
    while (deco::escape_reading_begin(&reading)) deco::escape_reading_end(&reading, true, {});
    deco::escape_reading_end(&reading, false, {1, 2200});
    EXPECT_FALSE(deco::escape_reading_begin(&reading));
}

}  // namespace
