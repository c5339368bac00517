// Numbers of the command line and the picture rate read from H.263's
// temporal references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_rate_guess.h"
#include "h263_stream.h"
#include "number_parsing.h"
#include "picture_limits.h"

namespace {

TEST(CommandLine, SizesAreCheckedWithoutOverflow) {
    struct Case {
        const char *text;
        bool parsed;
        long long width, height;
        const char *problem;  // nullptr: the library accepts it
    };
    const Case cases[] = {
        {"352x288", true, 352, 288, nullptr},
        {"720x576", true, 720, 576, nullptr},
        {"100000000000x1", true, 100000000000LL, 1, "larger than the library decodes (sides up to 1408 by 1152, at most 414720 pixels"},
        {"1408x1152", true, 1408, 1152, "more than 414720 pixels"},
        {"177x144", true, 177, 144, "odd side"},
        {"8x8", true, 8, 8, "smaller than 16x16"},
        {"9999999999999999999x1", false, 0, 0, nullptr},
        {"352", false, 0, 0, nullptr},
        {"352x", false, 0, 0, nullptr},
        {"-352x288", false, 0, 0, nullptr},
        {"352x288 ", false, 0, 0, nullptr},
        {"0x288", false, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        long long w = 0, h = 0;
        ASSERT_EQ(dtool::parse_size(c.text, w, h), c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        std::string problem = dtool::picture_size_problem(w, h);
        if (c.problem) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

TEST(CommandLine, IntegersInRange) {
    long long v = 0;
    EXPECT_TRUE(dtool::parse_int_in("25", 1, 1000, v));
    EXPECT_EQ(v, 25);
    for (const char *bad : {"0", "1001", "99999999999999999999", "-99999999999999999999", "2x", "", " 5", "0x10"}) {
        EXPECT_FALSE(dtool::parse_int_in(bad, 1, 1000, v)) << bad;
    }
}

TEST(CommandLine, DatesAreDaysOfTheCalendar) {
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"2024-02-29 12:00:00", true},  {"2000-02-29 00:00:00", true},  {"2255-12-31 23:59:59", true},
        {"2025-02-29 00:00:00", false}, {"2100-02-29 00:00:00", false}, {"2026-02-30 00:00:00", false},
        {"2026-04-31 00:00:00", false}, {"2026-13-01 00:00:00", false}, {"2026-01-01 24:00:00", false},
        {"1999-12-31 23:59:59", false}, {"2256-01-01 00:00:00", false}, {"2026-01-01 00:00:00x", false},
        {"2026-01-01", false},          {"02026-01-01 00:00:00", false},
    };
    for (const auto &c : cases) {
        dtool::OverlayDate d;
        EXPECT_EQ(dtool::parse_date(c.text, d), c.valid) << c.text;
    }
    dtool::OverlayDate last;
    ASSERT_TRUE(dtool::parse_date("2255-12-31 23:59:59", last));
    EXPECT_EQ(dtool::seconds_to_last_date(last), 0);
    dtool::OverlayDate dayBefore;
    ASSERT_TRUE(dtool::parse_date("2255-12-30 23:59:59", dayBefore));
    EXPECT_EQ(dtool::seconds_to_last_date(dayBefore), 86400);
}

TEST(CommandLine, RateFromTemporalReferences) {
    // H.263's picture clock is 30000/1001 Hz; an encoder at R pictures per
    // second writes round(k x 30000 / (1001 R)) modulo 256 for picture k.
    for (int rate : {5, 10, 12, 15, 25, 30}) {
        std::vector<int> refs;
        for (long long k = 0; k < 300; ++k) refs.push_back(static_cast<int>((k * 30000 / (1001LL * rate)) & 0xFF));
        EXPECT_EQ(dtool::rate_from_temporal_refs(refs), rate) << rate;
    }
    EXPECT_EQ(dtool::rate_from_temporal_refs({}), 0);
    EXPECT_EQ(dtool::rate_from_temporal_refs({7}), 0);
    EXPECT_EQ(dtool::rate_from_temporal_refs({7, 7, 7}), 0);
}

// Temporal references as an encoder writes them at num/den pictures per
// second: picture k (counted from first) on tick floor(k x 30000 den / (1001 num) + phase).
std::vector<int> refs_at(long long num, long long den, int pictures, long long first = 0, double phase = 0.0) {
    std::vector<int> refs;
    for (long long k = first; k < first + pictures; ++k) {
        refs.push_back(static_cast<int>(static_cast<long long>(k * 30000.0 * den / (1001.0 * num) + phase) & 0xFF));
    }
    return refs;
}

TEST(CommandLine, FrameRateThatExplainsTheTemporalReferences) {
    struct Case {
        long long num, den;
        int pictures;
        long long first;
        double phase;
        const char *name;
        int rate;
    };
    const Case cases[] = {
        // ffmpeg's 25/s clips of 5, 10, 20 and 30 pictures.
        {25, 1, 5, 0, 0.0, "25", 25},        {25, 1, 10, 0, 0.0, "25", 25},
        {25, 1, 20, 0, 0.0, "25", 25},       {25, 1, 30, 0, 0.0, "25", 25},
        {30000, 1001, 300, 0, 0.0, "29.97", 30}, {30, 1, 300, 0, 0.0, "30", 30},
        {15, 1, 100, 0, 0.0, "15", 15},      {25, 2, 100, 0, 0.0, "12.5", 13},
        {10, 1, 40, 0, 0.0, "10", 10},       {14, 1, 200, 0, 0.0, "14", 14},
        // A clip cut from a longer stream, an encoder rounding to the nearest tick.
        {25, 1, 300, 1234, 0.0, "25", 25},   {25, 1, 300, 0, 0.5, "25", 25},
    };
    for (const Case &c : cases) {
        const dtool::RateGuess guess = dtool::guess_frame_rate(refs_at(c.num, c.den, c.pictures, c.first, c.phase));
        EXPECT_EQ(guess.name, c.name) << c.num << "/" << c.den << ", " << c.pictures << " pictures";
        EXPECT_EQ(guess.rate, c.rate) << c.name;
    }
    // Five pictures at 25/s fall on the same ticks as at 29.97, 30 or 24/s.
    EXPECT_EQ(dtool::guess_frame_rate(refs_at(25, 1, 5)).alsoFitting, (std::vector<std::string>{"29.97", "30", "24"}));
    EXPECT_TRUE(dtool::guess_frame_rate(refs_at(25, 1, 300)).alsoFitting.empty());
}

TEST(CommandLine, FrameRateWhenNoRateExplainsTheReferences) {
    // Pictures left out: no steady rate, the average is taken and no name given.
    const dtool::RateGuess gaps = dtool::guess_frame_rate({0, 1, 2, 3, 10, 11, 12, 30});
    EXPECT_TRUE(gaps.name.empty());
    EXPECT_EQ(gaps.rate, dtool::rate_from_temporal_refs({0, 1, 2, 3, 10, 11, 12, 30}));
    for (const std::vector<int> &few : {std::vector<int>{}, {7}, {7, 7, 7}}) {
        EXPECT_EQ(dtool::guess_frame_rate(few).rate, 0) << few.size();
    }
}

}  // namespace
