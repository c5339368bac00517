// Reads a unit the way the library lays it out: start code, picture header,
// macroblock layer (walked, not decoded) and trailer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dtool {

struct UnitInfo {
    bool hasStart = false;
    std::uint32_t value22 = 0, value16 = 0;
    int weightMode = 0, pictureType = 0, options = 0, quantiser = 0;
    bool trailerFound = false;   // macroblock layer walked to its end
    std::string trailerError;    // why not
    int audioHeader = 0;
    std::string audioKind;       // "adpcm", "pcm" or "previous"
    int audioFrames = 0;
    bool overlayBlock = false;
    bool secondTextBlock = false;
    std::size_t trailerEndBit = 0;  // first bit after the trailer (when found)
};

// Whether a unit reads as a picture of the given size: its macroblock layer
// ends where a trailer begins that ends within the last bytes of the unit.
bool unit_fits_size(const UnitInfo &info, std::size_t unitBytes);

// previousAdpcm: the kind the unit before left, which header byte 0xEE keeps.
UnitInfo inspect_unit(const std::uint8_t *data, std::size_t size, int width, int height, bool previousAdpcm);

}  // namespace dtool
