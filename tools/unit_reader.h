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

constexpr std::size_t kNoPictureStart = static_cast<std::size_t>(-1);

// Bit offset of the first picture start (sixteen 0 bits, a 1 and group
// number 0, at any bit), or kNoPictureStart. Sixteen 0 bits at any bit hold a
// whole 0 byte, so only the bits around the 0 bytes are tried.
std::size_t find_picture_start(const std::uint8_t *data, std::size_t size);

// previousAdpcm: the kind the unit before left, which header byte 0xEE keeps.
UnitInfo inspect_unit(const std::uint8_t *data, std::size_t size, int width, int height, bool previousAdpcm);
// The same with the picture start already found (or kNoPictureStart).
UnitInfo inspect_unit_at(const std::uint8_t *data, std::size_t size, std::size_t startBit, int width, int height,
                         bool previousAdpcm);

}  // namespace dtool
