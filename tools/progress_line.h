// One line of progress on standard error while a long command runs: a bar,
// units done, pictures per second and the time left, redrawn at most ten
// times a second, and only when standard error is a terminal.
#pragma once
#include <chrono>
#include <cstddef>

namespace dtool {

struct ProgressLine {
    bool enabled = false;
    std::chrono::steady_clock::time_point started, drawn;
};

ProgressLine progress_start();
// fraction: of the work done, 0..1, or negative when not known (a pipe),
// which leaves out the bar and the time left; totalUnits 0 when not known.
// The line ends once the fraction reaches 1 or when final is set.
void progress_update(ProgressLine &line, double fraction, std::size_t units, std::size_t totalUnits,
                     std::size_t pictures, bool final = false);

}  // namespace dtool
