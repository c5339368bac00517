/*
 * Judges whether the header's picture size can be right by walking the first pictures under
 * several sizes and counting how often each size fits. The units come through stream_peek, which
 * keeps them queued, so a later stream_next_unit still hands out each one. The header's size is
 * judged first, and the others matter only when it fails. The damage text is built from what the
 * reader has recorded so far, so for a pipe it is complete only after the last read.
 */
#include "stream_check.h"

#include "unit_reader.h"

namespace dtool {

namespace {

// The look-ahead is bounded in pictures, in units (a file of empty units)
// and in bytes.
constexpr std::size_t kPicturesChecked = 64;
constexpr std::size_t kUnitsChecked = 1024;
constexpr std::size_t kBytesChecked = std::size_t(8) << 20;
constexpr int kCandidates = 6;  // the header's size, then H.263's five
constexpr int kH263Sizes[kCandidates - 1][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

struct Fit {
    int width = 0, height = 0;
    std::size_t fitting = 0;
    bool previousAdpcm = false;  // the kind the last unit read with this size left
};

// Most units of a sound stream fit; a dropped unit here and there does not.
bool mostly(std::size_t fitting, std::size_t pictures) { return fitting * 2 > pictures; }

}  // namespace

std::string count_of(std::size_t n, const char *singular, const char *plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string stream_size_warning(StreamReader &stream) {
    Fit fits[kCandidates];
    fits[0].width = static_cast<int>(stream.width);
    fits[0].height = static_cast<int>(stream.height);
    for (int c = 1; c < kCandidates; ++c) {
        fits[c].width = kH263Sizes[c - 1][0];
        fits[c].height = kH263Sizes[c - 1][1];
    }
    std::size_t pictures = 0, bytes = 0;
    // The byte limit is tested before the peek, so the last unit may take the total past it.
    for (std::size_t i = 0; i < kUnitsChecked && pictures < kPicturesChecked && bytes < kBytesChecked; ++i) {
        const std::vector<std::uint8_t> *unit = stream_peek(stream, i);
        if (!unit) break;
        bytes += unit->size();
        std::size_t start = find_picture_start(unit->data(), unit->size());
        if (start == kNoPictureStart) continue;
        ++pictures;
        for (Fit &fit : fits) {
            UnitInfo u = inspect_unit_at(unit->data(), unit->size(), start, fit.width, fit.height, fit.previousAdpcm);
            // Each size keeps its own kind, because a wrong size reads other bits as the audio
            // header. Without a trailer no header was read, so the earlier kind stands.
            if (u.trailerFound) fit.previousAdpcm = u.audioKind == "adpcm";
            fit.fitting += unit_fits_size(u, unit->size());
        }
    }
    // More than half must fit: of 64 pictures 33 are enough and 32 are not.
    if (pictures == 0 || mostly(fits[0].fitting, pictures)) return "";
    std::string warning = "the header's picture size " + std::to_string(fits[0].width) + "x" +
                          std::to_string(fits[0].height) + " fits " + std::to_string(fits[0].fitting) +
                          " of the first " + count_of(pictures, "unit", "units") + " that carry a picture";
    for (int c = 1; c < kCandidates; ++c) {
        // This size has the same count as the header's, which has just failed.
        if (fits[c].width == fits[0].width && fits[c].height == fits[0].height) continue;
        if (mostly(fits[c].fitting, pictures)) {
            return warning + "; they read as " + std::to_string(fits[c].width) + "x" + std::to_string(fits[c].height);
        }
    }
    return warning;
}

std::string damage_message(const StreamReader &stream) {
    if (!stream.damaged) return {};
    return stream.damage + "; " + count_of(stream.unitsBeforeDamage, "whole unit", "whole units") + " before it";
}

}  // namespace dtool
