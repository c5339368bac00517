// Planes of the host's own for Deco_CopyPicture: one block of width x height
// 4:2:0 bytes with the plain pitches, and the struct that points into it.
#pragma once
#include <cstdint>
#include <vector>

#include "deco/deco.h"

namespace deco_test {

struct CopyTarget {
    std::vector<std::uint8_t> bytes;
    DecoPictureCopy copy{};

    CopyTarget(int width, int height) : bytes(std::size_t(width) * std::size_t(height) * 3 / 2) {
        copy.size = sizeof copy;
        copy.planes[0] = bytes.data();
        copy.planes[1] = bytes.data() + width * height;
        copy.planes[2] = bytes.data() + width * height * 5 / 4;
        copy.pitches[0] = width;
        copy.pitches[1] = copy.pitches[2] = width / 2;
    }
    CopyTarget(const CopyTarget &) = delete;
    CopyTarget &operator=(const CopyTarget &) = delete;
};

}  // namespace deco_test
