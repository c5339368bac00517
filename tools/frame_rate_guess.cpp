#include "frame_rate_guess.h"

#include <algorithm>

#include "h263_stream.h"

namespace dtool {

namespace {

struct Candidate {
    long long num, den;  // pictures per second: num / den
    const char *name;
};

// In the order of preference when a short clip fits several.
constexpr Candidate kCommonRates[] = {
    {25, 1, "25"},   {30000, 1001, "29.97"}, {30, 1, "30"},   {15, 1, "15"},  {25, 2, "12.5"},
    {10, 1, "10"},   {24, 1, "24"},          {24000, 1001, "23.976"},         {20, 1, "20"},
    {50, 1, "50"},   {60, 1, "60"},          {5, 1, "5"},     {15, 2, "7.5"}, {12, 1, "12"},
    {6, 1, "6"},     {8, 1, "8"},            {3, 1, "3"},     {2, 1, "2"},    {1, 1, "1"},
};
constexpr long long kTicksNum = 30000, kTicksDen = 1001;  // H.263's picture clock, ticks per second

// Whether picture k at rate num/den falls on tick ticks[k] for every k:
// ticks[k] = floor(k x step + phase) with step = 30000 den / (1001 num) and
// one phase in [0, 1) for all pictures. Scaled by 1001 num, all is integer.
bool explains(const std::vector<long long> &ticks, long long num, long long den) {
    const long long scale = kTicksDen * num;
    long long low = 0, high = scale;
    for (std::size_t k = 0; k < ticks.size() && low < high; ++k) {
        const long long at = static_cast<long long>(k) * kTicksNum * den;
        low = std::max(low, ticks[k] * scale - at);
        high = std::min(high, (ticks[k] + 1) * scale - at);
    }
    return low < high;
}

}  // namespace

RateGuess guess_frame_rate(const std::vector<int> &temporalRefs) {
    RateGuess guess;
    if (temporalRefs.size() < 2) return guess;
    std::vector<long long> ticks{0};
    for (std::size_t k = 1; k < temporalRefs.size(); ++k) {
        ticks.push_back(ticks.back() + ((temporalRefs[k] - temporalRefs[k - 1]) & 0xFF));
    }
    if (ticks.back() == 0) return guess;  // the clock never moved: no rate to tell
    for (const Candidate &c : kCommonRates) {
        if (!explains(ticks, c.num, c.den)) continue;
        if (guess.name.empty()) {
            guess.name = c.name;
            guess.rate = static_cast<int>((2 * c.num + c.den) / (2 * c.den));
        } else {
            guess.alsoFitting.push_back(c.name);
        }
    }
    if (!guess.name.empty()) return guess;
    for (int rate = 1; rate <= 1000; ++rate) {
        if (explains(ticks, rate, 1)) {
            guess.name = std::to_string(rate);
            guess.rate = rate;
            return guess;
        }
    }
    guess.rate = rate_from_temporal_refs(temporalRefs);
    return guess;
}

}  // namespace dtool
