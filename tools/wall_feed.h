// Feeding as a network host does: every channel's units are handed to the
// library at the stream's own pace, by a clock per channel, on a pool of
// feeding threads. Pausing stops every clock; on resume they go on from
// where they stood.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "stream_file.h"

namespace dtool {

using FeedClock = std::chrono::steady_clock;

struct FeedChannel {
    int channel = -1;
    StreamReader *stream = nullptr;  // read by the channel's feeding thread only
    std::size_t offset = 0;  // units decoded ahead of the clock's start
    int slots = 0;           // ring size installed once the channel has caught up
    std::atomic<std::uint64_t> unitsFed{0};
    std::atomic<std::uint64_t> unitsRefused{0};
    std::atomic<std::int64_t> decodeNanos{0};  // thread CPU time inside Deco_PutStreamData
    std::atomic<std::int64_t> maxLateUnits{0};  // units due but not yet fed, at worst
    std::atomic<bool> ready{false};  // caught up, with its ring: pictures may be taken
    std::atomic<bool> finished{false};
};

struct Feeder {
    std::vector<std::unique_ptr<FeedChannel>> channels;
    bool loop = false;
    // The playout delay for channels whose ring is installed after a change.
    std::atomic<int> delay{0};
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool paused = false;
    FeedClock::time_point pausedAt;
    FeedClock::duration pausedTotal{0};
};

// Units of a stream of `units` units that copy k of n copies starts after.
std::size_t stagger_offset(std::size_t units, int copy, int copies);

void feeder_start(Feeder &feeder, int threads);
void feeder_set_paused(Feeder &feeder, bool paused);
bool feeder_paused(Feeder &feeder);
// True when no channel has units left (never with loop).
bool feeder_all_finished(const Feeder &feeder);
void feeder_stop(Feeder &feeder);

// CPU time of the calling thread.
std::int64_t thread_cpu_nanos();

}  // namespace dtool
