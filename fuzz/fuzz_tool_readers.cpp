// The command-line tool's readers on any bytes, the first byte choosing
// which: 0 a stream file (the reader from memory and from a pipe, which must
// agree, the size check and the unit walk), 1 an H.263 stream as import
// splits and walks it, 2 a RIFF file through libsndfile's virtual I/O, 3 option
// values (lines: an integer, a size, a date). A reader that disagrees with
// itself stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "h263_stream.h"
#include "number_parsing.h"
#include "picture_limits.h"
#include "stream_check.h"
#include "stream_file.h"
#include "unit_reader.h"
#include "wav_input.h"

namespace {

constexpr std::size_t kPipeBytes = 65536;  // what a pipe takes without a reader
constexpr std::size_t kWavSamples = 16000;

void check(bool holds) {
    if (!holds) std::abort();
}

struct Walk {
    std::size_t units = 0;
    bool damaged = false;
    std::uint64_t damageOffset = 0;
};

// Reads every unit as info does; returns what the reading found.
Walk walk_units(dtool::StreamReader &r) {
    const bool sized = dtool::picture_size_problem(r.width, r.height).empty();
    if (sized) (void)dtool::stream_size_warning(r);
    const int width = sized ? static_cast<int>(r.width) : 176, height = sized ? static_cast<int>(r.height) : 144;
    bool previousAdpcm = false;
    Walk walk;
    while (dtool::stream_next_unit(r)) {
        check(r.unitIndex == walk.units && r.unit.size() <= dtool::kMaxUnitBytes);
        dtool::UnitInfo u = dtool::inspect_unit(r.unit.data(), r.unit.size(), width, height, previousAdpcm);
        if (u.trailerFound) previousAdpcm = u.audioKind == "adpcm";
        (void)dtool::unit_fits_size(u, r.unit.size());
        ++walk.units;
    }
    check(r.readError.empty());
    walk.damaged = r.damaged;
    walk.damageOffset = r.damageOffset;
    if (r.damaged) check(r.unitsBeforeDamage == walk.units && !dtool::damage_message(r).empty());
    return walk;
}

void stream_file(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return;
    std::vector<std::uint8_t> image(data, data + size);
    std::FILE *file = fmemopen(image.data(), image.size(), "rb");
    if (!file) return;
    dtool::StreamReader r;
    std::string error;
    if (!dtool::stream_open_file(r, file, true, error)) {
        check(!error.empty());
        return;
    }
    const bool damagedAtOpen = r.damaged;
    const std::size_t counted = r.unitCount;
    Walk fromFile = walk_units(r);
    // The walk of the lengths at open and the reading agree.
    check(r.counted && counted == fromFile.units && damagedAtOpen == fromFile.damaged);
    check(dtool::stream_rewind(r));
    check(dtool::stream_next_unit(r) == (fromFile.units > 0));
    dtool::stream_close(r);

    // The same bytes from a pipe find the same units and the same damage.
    int ends[2];
    if (size > kPipeBytes || pipe(ends) != 0) return;
    bool written = write(ends[1], image.data(), image.size()) == static_cast<ssize_t>(image.size());
    close(ends[1]);
    std::FILE *piped = written ? fdopen(ends[0], "rb") : nullptr;
    if (!piped) {
        close(ends[0]);
        return;
    }
    check(dtool::stream_open_file(r, piped, true, error));
    check(!r.counted && !r.damaged);
    Walk fromPipe = walk_units(r);
    check(fromPipe.units == fromFile.units && fromPipe.damaged == fromFile.damaged &&
          fromPipe.damageOffset == fromFile.damageOffset);
    dtool::stream_close(r);
}

void h263_stream(const std::uint8_t *data, std::size_t size) {
    const std::vector<std::uint8_t> stream(data, data + size);
    const std::vector<std::size_t> starts = dtool::find_picture_starts(stream);
    std::vector<int> refs;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        dtool::H263Picture picture;
        std::string error;
        if (dtool::parse_h263_picture(stream, starts[k], end, picture, error)) {
            check(picture.mbBitBegin <= picture.mbBitEnd && picture.mbBitEnd <= end * 8);
            refs.push_back(picture.temporalRef);
        } else {
            check(!error.empty());
        }
    }
    (void)dtool::rate_from_temporal_refs(refs);
}

// The input as a RIFF file: the reader's own code is the chunk walk, the
// blocks and the conversion; the other formats are libsndfile's (and its
// MPEG decoder's, which talks on stderr).
void wav(const std::uint8_t *data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    if (image.size() >= 4) std::memcpy(image.data(), "RIFF", 4);
    dtool::WavInput in;
    std::string error;
    if (dtool::read_wav_8k_mono_memory(image.data(), image.size(), kWavSamples, in, error)) {
        check(in.samples.size() <= kWavSamples);
    } else {
        check(!error.empty());
    }
}

void options(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size && lines.size() <= 3; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    lines.resize(3);
    long long value = 0;
    if (dtool::parse_int_in(lines[0], -1000000, 1000000, value)) check(value >= -1000000 && value <= 1000000);
    long long width = 0, height = 0;
    if (dtool::parse_size(lines[1], width, height)) {
        check(width > 0 && height > 0);
        (void)dtool::picture_size_problem(width, height);
    }
    dtool::OverlayDate date;
    if (dtool::parse_date(lines[2], date)) {
        // The last second in the overlay's years, and the one after it.
        const long long left = dtool::seconds_to_last_date(date);
        check(left >= 0 && dtool::advance_date(date, left).year == dtool::kLastOverlayYear &&
              dtool::advance_date(date, left + 1).year == dtool::kLastOverlayYear + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 4) {
    case 0: stream_file(data + 1, size - 1); break;
    case 1: h263_stream(data + 1, size - 1); break;
    case 2: wav(data + 1, size - 1); break;
    default: options(data + 1, size - 1); break;
    }
    return 0;
}
