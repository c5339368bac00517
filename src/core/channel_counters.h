// A channel's event counters, reported to the host by Deco_GetChannelStats.
// The feeding thread and the display thread both count, and another thread
// may read them at any time, so each is an atomic word of its own.
#pragma once
#include <atomic>
#include <cstdint>

namespace deco {

struct ChannelCounters {
    std::atomic<std::uint64_t> unitsTaken;
    std::atomic<std::uint64_t> bytesTaken;
    std::atomic<std::uint64_t> unitsWithoutPicture;
    std::atomic<std::uint64_t> picturesDecoded;
    std::atomic<std::uint64_t> picturesDelivered;
    std::atomic<std::uint64_t> picturesDropped;
    std::atomic<std::uint64_t> picturesSkippedBusy;
    std::atomic<std::uint64_t> ringOverruns;
    std::atomic<std::uint64_t> picturesHandedOut;
    std::atomic<std::uint64_t> audioFramesDecoded;
    std::atomic<std::uint64_t> audioFramesPlayed;
    std::atomic<std::uint64_t> driftCorrections;
    std::atomic<std::uint64_t> picturesDamaged;
    std::atomic<std::uint64_t> unitsReportedLost;
    std::atomic<std::uint64_t> picturesHeldForIntra;
    std::atomic<std::uint64_t> picturesSkippedByReader;
};

inline void count_event(std::atomic<std::uint64_t> &counter, std::uint64_t amount = 1) {
    counter.fetch_add(amount, std::memory_order_relaxed);
}

inline std::uint64_t counter_value(const std::atomic<std::uint64_t> &counter) {
    return counter.load(std::memory_order_relaxed);
}

// Every counter back to 0, for a channel being opened.
inline void counters_reset(ChannelCounters *counters) {
    for (std::atomic<std::uint64_t> *counter :
         {&counters->unitsTaken, &counters->bytesTaken, &counters->unitsWithoutPicture,
          &counters->picturesDecoded, &counters->picturesDelivered, &counters->picturesDropped,
          &counters->picturesSkippedBusy, &counters->ringOverruns, &counters->picturesHandedOut,
          &counters->audioFramesDecoded, &counters->audioFramesPlayed, &counters->driftCorrections,
          &counters->picturesDamaged, &counters->unitsReportedLost, &counters->picturesHeldForIntra,
          &counters->picturesSkippedByReader}) {
        counter->store(0, std::memory_order_relaxed);
    }
}

}  // namespace deco
