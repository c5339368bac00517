/*
 * Copies rendered pixels into jobs and passes them through a queue to one worker thread that
 * writes PNG files. screenshot_submit starts the worker on first use, screenshot_wait blocks until
 * nothing is queued or being written, and screenshot_stop joins the worker. wall_screenshot goes
 * round the queue: it waits for earlier jobs, then writes its own file on the calling thread. The
 * writer's mutex guards jobs, busy and stop.
 */
#include "wall_screenshot.h"

#include <cstdio>
#include <vector>

#include "media_writers.h"
#include "wall.h"

namespace dtool {

namespace {

void write_jobs(ScreenshotWriter &writer) {
    std::unique_lock<std::mutex> lock(writer.mutex);
    for (;;) {
        writer.wake.wait(lock, [&] { return writer.stop || !writer.jobs.empty(); });
        // The wait ends with no jobs only when stop is set, so files still queued are written
        // before the thread ends.
        if (writer.jobs.empty()) return;
        ScreenshotJob job = std::move(writer.jobs.front());
        writer.jobs.pop_front();
        // Set under the same lock as the pop, so screenshot_wait cannot take an emptied queue for
        // a finished file.
        writer.busy = true;
        // Encoding runs unlocked, so screenshot_submit need not wait for a file to be written.
        lock.unlock();
        std::string error;
        if (write_png_rgb(job.path, job.rgb, job.width, job.height, error)) {
            std::fprintf(stderr, "deco play: wrote %s\n", job.path.c_str());
        } else {
            std::fprintf(stderr, "deco play: %s: %s\n", job.path.c_str(), error.c_str());
        }
        lock.lock();
        writer.busy = false;
        writer.idle.notify_all();
    }
}

// The renderer's current target as RGB, before it is presented.
bool read_target(SDL_Renderer *renderer, const SDL_Rect *area, ScreenshotJob &job, std::string &error) {
    if (area) {
        job.width = area->w;
        job.height = area->h;
    } else {
        SDL_GetRendererOutputSize(renderer, &job.width, &job.height);
    }
    // Three bytes a pixel and no row padding, matching the pitch of width * 3 passed below.
    job.rgb.resize(static_cast<std::size_t>(job.width) * job.height * 3);
    if (SDL_RenderReadPixels(renderer, area, SDL_PIXELFORMAT_RGB24, job.rgb.data(), job.width * 3) != 0) {
        error = std::string("cannot read the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace

void screenshot_submit(ScreenshotWriter &writer, ScreenshotJob job) {
    std::lock_guard<std::mutex> lock(writer.mutex);
    if (!writer.thread.joinable()) writer.thread = std::thread(write_jobs, std::ref(writer));
    writer.jobs.push_back(std::move(job));
    writer.wake.notify_one();
}

void screenshot_wait(ScreenshotWriter &writer) {
    std::unique_lock<std::mutex> lock(writer.mutex);
    writer.idle.wait(lock, [&] { return writer.jobs.empty() && !writer.busy; });
}

void screenshot_stop(ScreenshotWriter &writer) {
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        // Changed under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        writer.stop = true;
        writer.wake.notify_one();
    }
    // Joined outside the lock, which the worker needs to finish. Without any submitted job there
    // is no thread to join.
    if (writer.thread.joinable()) writer.thread.join();
}

std::string numbered_png(const std::string &base, const std::string &tag, int number) {
    std::string stem = base.empty() ? "deco-play" : base;
    // "wall.png" with tag "s" and number 7 gives "wall-s007.png". A base of just ".png" is kept
    // whole, as stripping it would leave no name.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%s%03d.png", tag.c_str(), number);
    return stem + suffix;
}

bool wall_capture(Wall &wall, ScreenshotJob &job, std::string &error) {
    wall_draw(wall);
    // Read before presenting, because SDL does not keep the back buffer's contents valid after
    // SDL_RenderPresent.
    if (!read_target(wall.renderer, nullptr, job, error)) return false;
    SDL_RenderPresent(wall.renderer);
    return true;
}

bool wall_capture_tile(Wall &wall, int tile, ScreenshotJob &job, std::string &error) {
    const Tile &t = wall.tiles[static_cast<std::size_t>(tile)];
    // The tile at its picture's size, overlay and label included, drawn into
    // a texture of its own so that the window is not disturbed.
    SDL_Texture *target = SDL_CreateTexture(wall.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, t.width,
                                            t.height);
    if (!target || SDL_SetRenderTarget(wall.renderer, target) != 0) {
        error = std::string("cannot draw the tile apart: ") + SDL_GetError();
        if (target) SDL_DestroyTexture(target);
        return false;
    }
    wall_draw_tile(wall, tile, Rect{0, 0, t.width, t.height}, FeedClock::now());
    SDL_Rect area{0, 0, t.width, t.height};
    bool ok = read_target(wall.renderer, &area, job, error);
    // Drawing returns to the window before the texture is destroyed, whether or not the read
    // succeeded.
    SDL_SetRenderTarget(wall.renderer, nullptr);
    SDL_DestroyTexture(target);
    return ok;
}

bool wall_screenshot(Wall &wall, const std::string &path, std::string &error) {
    screenshot_wait(wall.shots);
    ScreenshotJob job;
    if (!wall_capture(wall, job, error)) return false;
    return write_png_rgb(path, job.rgb, job.width, job.height, error);
}

}  // namespace dtool
