// Compares the tool's outputs with references for the end-to-end tests:
//   deco_tool_check psnr OUT.y4m REF.y4m MIN_AVERAGE MIN_EACH
//   deco_tool_check snr OUT.wav REF.wav MIN_SNR
//   deco_tool_check same-audio OUT.wav REF.wav
//   deco_tool_check correlation OUT.wav REF.wav MIN   (a lossy copy: best normalised
//       correlation within 2048 samples of lag, lengths within 2048 samples)
//   deco_tool_check cut-unit IN.dstream OUT.dstream INDEX KEEP   (keeps KEEP bytes of unit INDEX)
//   deco_tool_check measure MAX_KB MAX_SECONDS COMMAND...   (the command's peak resident memory and time;
//                                                            exit status 99 when it passes either bound)
// Prints the figures; exit status 0 when they meet the bounds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sndfile.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "y4m_reader.h"

namespace {

using deco_tool_test::read_y4m;
using deco_tool_test::Y4m;

// Gives the samples as 16-bit values whatever format the file stores, since sf_read_short converts
// them. Only one-channel files are accepted, so the frame count is also the sample count that
// sizes the buffer.
bool read_wav(const char *path, std::vector<short> &out) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path, SFM_READ, &info);
    if (!f || info.channels != 1) return false;
    out.resize(static_cast<std::size_t>(info.frames));
    sf_read_short(f, out.data(), info.frames);
    sf_close(f);
    return true;
}

// The average is the mean of the per-picture dB values, not the PSNR of the pooled error, and the
// lowest picture has its own bound, so one bad picture fails even when the average is high.
int psnr(const char *a, const char *b, double minAverage, double minEach) {
    Y4m out, ref;
    if (!read_y4m(a, out) || !read_y4m(b, ref)) {
        std::fprintf(stderr, "cannot read %s or %s\n", a, b);
        return 1;
    }
    // The loop below indexes both lists with the same counters and divides by the picture count,
    // so unequal sizes and empty streams have to stop here.
    if (out.width != ref.width || out.height != ref.height || out.frames.size() != ref.frames.size() ||
        out.frames.empty()) {
        std::fprintf(stderr, "pictures differ: %dx%d x %zu against %dx%d x %zu\n", out.width, out.height,
                     out.frames.size(), ref.width, ref.height, ref.frames.size());
        return 1;
    }
    double sum = 0, worst = 1e9;
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        double se = 0;
        for (std::size_t k = 0; k < out.frames[i].size(); ++k) {
            double d = static_cast<double>(out.frames[i][k]) - ref.frames[i][k];
            se += d * d;
        }
        double mse = se / static_cast<double>(out.frames[i].size());
        // Identical pictures have no error and would give an infinite value that swamps the
        // average, so they count as 100 dB. A mean squared error of 1 gives about 48.13 dB.
        double p = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 100.0;
        sum += p;
        worst = std::min(worst, p);
    }
    double average = sum / static_cast<double>(out.frames.size());
    std::printf("%zu pictures: PSNR average %.2f dB, lowest %.2f dB\n", out.frames.size(), average, worst);
    return average >= minAverage && worst >= minEach ? 0 : 1;
}

// Serves both snr and same-audio; with exact set, minSnr is not consulted.
int snr(const char *a, const char *b, double minSnr, bool exact) {
    std::vector<short> out, ref;
    if (!read_wav(a, out) || !read_wav(b, ref)) {
        std::fprintf(stderr, "cannot read %s or %s\n", a, b);
        return 1;
    }
    std::size_t n = std::min(out.size(), ref.size());
    // Lengths may differ by up to 639 samples; the comparison then covers only the samples both
    // files have.
    if (n == 0 || ref.size() - n >= 320 * 2 || out.size() - n >= 320 * 2) {
        std::fprintf(stderr, "audio lengths differ: %zu against %zu samples\n", out.size(), ref.size());
        return 1;
    }
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double d = static_cast<double>(out[i]) - ref[i];
        signal += static_cast<double>(ref[i]) * ref[i];
        error += d * d;
    }
    // The differences are whole numbers, so their squares sum to zero only when every compared
    // sample is equal.
    if (exact) {
        std::printf("%zu samples, %s\n", n, error == 0 ? "identical" : "different");
        return error == 0 ? 0 : 1;
    }
    // The tiny divisor stands in for a zero error: a signal sum of 1e9 then gives 180 dB instead
    // of a division by zero. A silent reference gives minus infinity and misses any finite bound.
    double db = 10 * std::log10(signal / (error > 0 ? error : 1e-9));
    std::printf("%zu samples: SNR %.2f dB\n", n, db);
    return db >= minSnr ? 0 : 1;
}

// Tries every lag in turn and keeps the best score. Dividing by both energies makes the score
// independent of volume, so a copy at half loudness can still score close to 1.
int correlation(const char *a, const char *b, double minimum) {
    constexpr long kMaxLag = 2048;
    std::vector<short> out, ref;
    if (!read_wav(a, out) || !read_wav(b, ref)) {
        std::fprintf(stderr, "cannot read %s or %s\n", a, b);
        return 1;
    }
    long n = static_cast<long>(std::min(out.size(), ref.size()));
    // The loop leaves 2048 samples free at each end so that i + lag stays within 0 to n - 1; with
    // 4096 samples or fewer nothing would be left to compare.
    if (n <= 2 * kMaxLag || std::labs(static_cast<long>(out.size()) - static_cast<long>(ref.size())) > kMaxLag) {
        std::fprintf(stderr, "audio lengths differ: %zu against %zu samples\n", out.size(), ref.size());
        return 1;
    }
    double best = -1;
    long bestLag = 0;
    for (long lag = -kMaxLag; lag <= kMaxLag; lag += 1) {
        double xy = 0, xx = 0, yy = 0;
        // Every fourth sample is enough for the score and cuts the work of the 4097 lags to a
        // quarter.
        for (long i = kMaxLag; i < n - kMaxLag; i += 4) {
            double x = out[static_cast<std::size_t>(i + lag)], y = ref[static_cast<std::size_t>(i)];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        // A positive lag means the output runs later than the reference. On a tie the lowest lag
        // stays.
        if (c > best) best = c, bestLag = lag;
    }
    std::printf("%ld samples: correlation %.3f at a lag of %ld samples\n", n, best, bestLag);
    return best >= minimum ? 0 : 1;
}

// Shortens one unit and rewrites its length field, so the units after it are still found. An index
// past the last unit, or a KEEP not below the unit's length, copies the file unchanged.
int cut_unit(const char *in, const char *out, long index, long keep) {
    std::FILE *f = std::fopen(in, "rb");
    if (!f) return 1;
    std::vector<unsigned char> image;
    int c;
    while ((c = std::fgetc(f)) != EOF) image.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    // The first unit's length field follows 24 leading bytes, which are copied as they are.
    std::size_t pos = 24;
    for (long i = 0; pos + 4 <= image.size(); ++i) {
        // The length is little-endian. The top byte is widened before its shift because 128 or
        // more shifted by 24 would not fit a 32-bit int.
        std::size_t length = image[pos] | image[pos + 1] << 8 | image[pos + 2] << 16 |
                             static_cast<std::size_t>(image[pos + 3]) << 24;
        if (i == index && keep >= 0 && static_cast<std::size_t>(keep) < length) {
            image.erase(image.begin() + static_cast<long>(pos + 4 + static_cast<std::size_t>(keep)),
                        image.begin() + static_cast<long>(pos + 4 + length));
            // Cutting a 300-byte unit to 100 removes 200 bytes and writes 64 00 00 00 in
            // hexadecimal here. The local length must change too, or the next step would overshoot
            // the following unit.
            for (int b = 0; b < 4; ++b) image[pos + static_cast<std::size_t>(b)] = static_cast<unsigned char>(keep >> (8 * b));
            length = static_cast<std::size_t>(keep);
        }
        pos += 4 + length;
    }
    f = std::fopen(out, "wb");
    if (!f) return 1;
    std::fwrite(image.data(), 1, image.size(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}

// Runs a command and prints its peak resident set and its wall time; exit
// status kOverBound when it exceeds either bound, else the command's own.
constexpr int kOverBound = 99;

// The command array must end with a null pointer for execvp; main passes the tail of argv, which
// does.
int measure(long maxKilobytes, double maxSeconds, char **command) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        // execvp returns only on failure. _exit then ends the child without flushing stdio buffers
        // copied from the parent.
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 3.1 s is 2 - 0.8 = 1.2
    // s.
    double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    std::fprintf(stderr, "measured: %s: peak %ld kB, %.2f s\n", command[0], usage.ru_maxrss, seconds);
    // The bounds come before the command's own status, so a command that fails and also exceeds a
    // bound reports 99.
    if (usage.ru_maxrss > maxKilobytes || seconds > maxSeconds) return kOverBound;
    // Death by a signal becomes 128 plus its number, as in a shell: signal 11 gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Each mode needs its exact argument count, except measure, which takes the rest as the command.
// Anything else ends with status 2, apart from the 1 of a failed comparison.
int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "psnr" && argc == 6) return psnr(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    if (mode == "snr" && argc == 5) return snr(argv[2], argv[3], std::atof(argv[4]), false);
    if (mode == "correlation" && argc == 5) return correlation(argv[2], argv[3], std::atof(argv[4]));
    if (mode == "same-audio" && argc == 4) return snr(argv[2], argv[3], 0, true);
    if (mode == "cut-unit" && argc == 6) return cut_unit(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]));
    if (mode == "measure" && argc >= 5) return measure(std::atol(argv[2]), std::atof(argv[3]), argv + 4);
    std::fprintf(stderr, "usage: deco_tool_check psnr|snr|same-audio|cut-unit|measure ...\n");
    return 2;
}
