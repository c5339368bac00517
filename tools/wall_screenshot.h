// Screenshots of the wall. The display thread only reads the frame back (a
// copy of the renderer's pixels); encoding and writing the PNG happen on a
// thread of their own, so that the display timers keep their pace.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dtool {

struct ScreenshotJob {
    std::string path;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
};

struct ScreenshotWriter {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<ScreenshotJob> jobs;
    bool busy = false;
    bool stop = false;
};

// Queues a PNG to be written; says "wrote PATH" or why not on standard error.
void screenshot_submit(ScreenshotWriter &writer, ScreenshotJob job);
// Returns once every queued PNG is written.
void screenshot_wait(ScreenshotWriter &writer);
// Writes what is queued and ends the thread.
void screenshot_stop(ScreenshotWriter &writer);

// base-TAGNNN.png from base (its .png left off; "deco-play" when empty):
// the names of the s and S keys, never the --screenshot file itself.
std::string numbered_png(const std::string &base, const std::string &tag, int number);

}  // namespace dtool
