// The picture rate of an H.263 stream from its temporal references.
#pragma once
#include <string>
#include <vector>

namespace dtool {

struct RateGuess {
    int rate = 0;           // whole pictures per second, as a stream file holds it; 0: too few pictures
    std::string name;       // the rate found: "25", "29.97", "12.5"; empty when none explains the references
    std::vector<std::string> alsoFitting;  // other common rates that explain them as well (a short clip)
};

// The common rate whose pictures, on H.263's clock of 30000/1001 ticks per
// second, give exactly these temporal references (modulo 256, the encoder
// rounding down or to the nearest tick, from any start). When none does (a
// variable rate, pictures left out) rate is the average and name is empty.
RateGuess guess_frame_rate(const std::vector<int> &temporalRefs);

}  // namespace dtool
