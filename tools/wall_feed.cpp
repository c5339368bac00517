/*
 * Hands each channel's units to the library at its stream's frame rate, from a pool of threads.
 * feeder_start deals the channels out; each thread first catches its channels up, then loops: feed
 * what is due, sleep until the next unit. Its clock is real time less the time spent paused. Stop
 * and pause change under the mutex and are announced through wake, while decoding runs with the
 * mutex released.
 */
#include "wall_feed.h"

#include <algorithm>
#include <ctime>
#include <deco/deco.h>

namespace dtool {

namespace {

// Unit n is due n periods after the start, so the first is due at once.
struct ThreadChannel {
    FeedChannel *feed;
    std::uint64_t tick = 0;  // units fed since the clock started
    FeedClock::duration period{};
};

// Expects the unit already read into the stream's buffer. Refused units count as fed too.
void put_unit(FeedChannel &feed) {
    const std::vector<std::uint8_t> &bytes = feed.stream->unit;
    std::int64_t before = thread_cpu_nanos();
    int result = Deco_PutStreamData(feed.channel, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    feed.decodeNanos.fetch_add(thread_cpu_nanos() - before, std::memory_order_relaxed);
    feed.unitsFed.fetch_add(1, std::memory_order_relaxed);
    if (result != 0) feed.unitsRefused.fetch_add(1, std::memory_order_relaxed);
}

// The channel's next unit into its reader; at the stream's end with loop
// the first unit again. False when the stream has ended.
bool next_unit(Feeder &feeder, FeedChannel &feed) {
    if (stream_next_unit(*feed.stream)) return true;
    // A stream that never gave a unit ends here instead of being rewound.
    return feeder.loop && feed.stream->unitsRead > 0 && stream_rewind(*feed.stream) && stream_next_unit(*feed.stream);
}

// Decodes the units before the channel's offset with the ring off, so that
// it starts from its stream's first picture, then gives it its ring empty.
// A channel without its ring ignores a new delay, so the delay is set again.
void catch_up(Feeder &feeder, FeedChannel &feed) {
    for (std::size_t u = 0; u < feed.offset && stream_next_unit(*feed.stream); ++u) put_unit(feed);
    Deco_SetBufNum(feed.channel, feed.slots);
    Deco_SetDelayNum(feed.channel, feeder.delay.load());
    // Set last, because the display thread starts taking pictures once it sees this.
    feed.ready.store(true);
}

// Feeds every unit that is due; returns false when the stream has ended.
bool feed_due(Feeder &feeder, ThreadChannel &c, FeedClock::duration elapsed) {
    // With a 40 ms period, 100 ms elapsed and tick 1, the units due at 40 and 80 ms are fed and
    // tick ends at 3.
    while (c.period * static_cast<std::int64_t>(c.tick) <= elapsed) {
        if (!next_unit(feeder, *c.feed)) return false;
        // In that example 100 / 40 - 1 = 1 unit late at first.
        std::int64_t late = elapsed / c.period - static_cast<std::int64_t>(c.tick);
        if (late > c.feed->maxLateUnits.load(std::memory_order_relaxed)) c.feed->maxLateUnits.store(late);
        put_unit(*c.feed);
        ++c.tick;
    }
    return true;
}

void feeding_thread(Feeder &feeder, std::vector<FeedChannel *> mine) {
    std::vector<ThreadChannel> channels;
    for (FeedChannel *feed : mine) {
        catch_up(feeder, *feed);
        ThreadChannel c;
        c.feed = feed;
        int rate = static_cast<int>(feed->stream->frameRate);
        c.period = std::chrono::duration_cast<FeedClock::duration>(std::chrono::nanoseconds(1000000000LL / rate));
        channels.push_back(c);
    }
    std::unique_lock<std::mutex> lock(feeder.mutex);
    // Taking off earlier pauses makes elapsed begin near zero, since the loop subtracts
    // pausedTotal again.
    FeedClock::time_point start = FeedClock::now() - feeder.pausedTotal;
    while (!feeder.stop) {
        if (feeder.paused) {
            feeder.wake.wait(lock);
            continue;
        }
        FeedClock::duration shift = feeder.pausedTotal;
        lock.unlock();
        FeedClock::duration elapsed = FeedClock::now() - shift - start;
        FeedClock::duration nextDue = FeedClock::duration::max();
        for (ThreadChannel &c : channels) {
            if (c.feed->finished.load(std::memory_order_relaxed)) continue;
            if (!feed_due(feeder, c, elapsed)) {
                c.feed->finished.store(true);
                continue;
            }
            nextDue = std::min(nextDue, c.period * static_cast<std::int64_t>(c.tick));
        }
        lock.lock();
        // Every channel has finished, so only a stop matters and pause changes are slept through.
        if (nextDue == FeedClock::duration::max()) {
            feeder.wake.wait(lock, [&] { return feeder.stop; });
        } else if (!feeder.stop && !feeder.paused && shift == feeder.pausedTotal) {
            // Skipped if a pause came or went during feeding, as the deadline would rest on an old
            // shift. Waking early is harmless: the loop works out what is due again.
            feeder.wake.wait_until(lock, start + shift + nextDue);
        }
    }
}

}  // namespace

// For 100 units and 4 copies, copy 1 starts after 25 and copy 3 after 75.
std::size_t stagger_offset(std::size_t units, int copy, int copies) {
    if (copies <= 1 || copy <= 0) return 0;
    return units * static_cast<std::size_t>(copy) / static_cast<std::size_t>(copies);
}

std::int64_t thread_cpu_nanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Five channels on two threads split into 0, 2, 4 and 1, 3. The threads keep raw pointers, so the
// channels must stay until feeder_stop.
void feeder_start(Feeder &feeder, int threads) {
    int count = std::max(1, std::min(threads, static_cast<int>(feeder.channels.size())));
    std::vector<std::vector<FeedChannel *>> share(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < feeder.channels.size(); ++i) {
        share[i % static_cast<std::size_t>(count)].push_back(feeder.channels[i].get());
    }
    for (auto &mine : share) feeder.threads.emplace_back(feeding_thread, std::ref(feeder), std::move(mine));
}

// Repeating the current state must not move pausedAt, or part of the pause would be lost from
// pausedTotal.
void feeder_set_paused(Feeder &feeder, bool paused) {
    std::lock_guard<std::mutex> lock(feeder.mutex);
    if (paused == feeder.paused) return;
    feeder.paused = paused;
    if (paused) {
        feeder.pausedAt = FeedClock::now();
    } else {
        feeder.pausedTotal += FeedClock::now() - feeder.pausedAt;
    }
    feeder.wake.notify_all();
}

bool feeder_paused(Feeder &feeder) {
    std::lock_guard<std::mutex> lock(feeder.mutex);
    return feeder.paused;
}

bool feeder_all_finished(const Feeder &feeder) {
    for (const auto &c : feeder.channels) {
        if (!c->finished.load()) return false;
    }
    return true;
}

// The lock is released before joining, since the threads need it to see stop. A thread still
// catching up finishes that first.
void feeder_stop(Feeder &feeder) {
    {
        std::lock_guard<std::mutex> lock(feeder.mutex);
        feeder.stop = true;
        feeder.wake.notify_all();
    }
    for (std::thread &t : feeder.threads) t.join();
    feeder.threads.clear();
}

}  // namespace dtool
