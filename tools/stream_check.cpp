#include "stream_check.h"

#include "unit_reader.h"

namespace dtool {

namespace {

constexpr std::size_t kUnitsChecked = 64;

struct Fit {
    std::size_t pictures = 0;
    std::size_t fitting = 0;
};

Fit count_fits(const StreamFile &stream, int width, int height) {
    Fit fit;
    bool previousAdpcm = false;
    for (const std::vector<std::uint8_t> &unit : stream.units) {
        if (fit.pictures == kUnitsChecked) break;
        UnitInfo u = inspect_unit(unit.data(), unit.size(), width, height, previousAdpcm);
        if (!u.hasStart) continue;
        if (u.trailerFound) previousAdpcm = u.audioKind == "adpcm";
        ++fit.pictures;
        fit.fitting += unit_fits_size(u, unit.size());
    }
    return fit;
}

// Most units of a sound stream fit; a dropped unit here and there does not.
bool mostly(const Fit &fit) { return fit.fitting * 2 > fit.pictures; }

}  // namespace

std::string count_of(std::size_t n, const char *singular, const char *plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string stream_size_warning(const StreamFile &stream) {
    int width = static_cast<int>(stream.width), height = static_cast<int>(stream.height);
    Fit declared = count_fits(stream, width, height);
    if (declared.pictures == 0 || mostly(declared)) return "";
    std::string warning = "the header's picture size " + std::to_string(width) + "x" + std::to_string(height) +
                          " fits " + std::to_string(declared.fitting) + " of the first " +
                          count_of(declared.pictures, "unit", "units") + " that carry a picture";
    static const int kSizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    for (const auto &size : kSizes) {
        if (size[0] == width && size[1] == height) continue;
        if (mostly(count_fits(stream, size[0], size[1]))) {
            return warning + "; they read as " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
        }
    }
    return warning;
}

std::string damage_message(const StreamFile &stream) {
    if (!stream.damaged) return {};
    return stream.damage + "; " + count_of(stream.units.size(), "whole unit", "whole units") + " before it";
}

}  // namespace dtool
