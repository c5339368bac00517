/*
 * Keeps one status line on standard error up to date, redrawing it in place with a carriage
 * return. progress_start fixes the start time and whether standard error is a terminal;
 * progress_update uses both and does nothing without a terminal.
 */
#include "progress_line.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace dtool {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

ProgressLine progress_start() {
    ProgressLine line;
    line.enabled = isatty(2) != 0;
    line.started = std::chrono::steady_clock::now();
    // Dated one interval back so that the first update is drawn at once.
    line.drawn = line.started - kRedrawInterval;
    return line;
}

void progress_update(ProgressLine &line, double fraction, std::size_t units, std::size_t totalUnits,
                     std::size_t pictures, bool final) {
    if (!line.enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (fraction > 1.0) fraction = 1.0;
    // Reaching 1.0 counts as final, which bypasses the redraw interval and ends the line with a
    // newline.
    final = final || fraction >= 1.0;
    if (!final && now - line.drawn < kRedrawInterval) return;
    line.drawn = now;
    double seconds = std::chrono::duration<double>(now - line.started).count();
    // A negative fraction means the total is unknown, so there is no bar or time left.
    if (fraction < 0) {
        std::fprintf(stderr, "\r%zu units, %.0f pictures/s ", units,
                     seconds > 0 ? static_cast<double>(pictures) / seconds : 0.0);
        if (final) std::fputc('\n', stderr);
        return;
    }
    int filled = static_cast<int>(fraction * kBarWidth);
    double picturesPerSecond = seconds > 0 ? static_cast<double>(pictures) / seconds : 0.0;
    // Assumes the pace so far continues: 10 seconds at fraction 0.25 leave 10 * 0.75 / 0.25 = 30.
    double left = fraction > 0 ? seconds * (1.0 - fraction) / fraction : 0.0;
    char count[48];
    if (totalUnits) {
        std::snprintf(count, sizeof count, "%zu/%zu", units, totalUnits);
    } else {
        std::snprintf(count, sizeof count, "%zu", units);
    }
    // The clamp to 1.0 keeps filled within kBarWidth, so neither string length goes negative.
    // Minutes are not split into hours: 3700 seconds show as 61:40.
    std::fprintf(stderr, "\r[%s%s] %s units, %.0f pictures/s, %d:%02d left ",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kBarWidth - filled), ' ').c_str(), count,
                 picturesPerSecond, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    if (final) std::fputc('\n', stderr);
}

}  // namespace dtool
