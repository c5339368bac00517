/*
 * Checks a host's three-plane destination and copies a tightly packed picture into it, with one
 * size helper behind both so they agree on row widths.
 */
#include "unit/host_picture.h"

#include <cstddef>
#include <cstring>

namespace deco {

namespace {

struct PlaneSize {
    std::int32_t width, height;
};

// Planes 1 and 2 are halved, rounding down: 352x288 gives 176x144.
PlaneSize plane_size(int plane, std::int32_t width, std::int32_t height) {
    return plane == 0 ? PlaneSize{width, height} : PlaneSize{width / 2, height / 2};
}

}  // namespace

bool host_picture_fits(const DecoPictureCopy &dst, std::int32_t width, std::int32_t height) {
    for (int plane = 0; plane < 3; ++plane) {
        if (!dst.planes[plane] || dst.pitches[plane] < plane_size(plane, width, height).width) return false;
    }
    return true;
}

void copy_to_host_picture(const std::uint8_t *picture, std::int32_t width, std::int32_t height,
                          const DecoPictureCopy &dst) {
    // Never reset between planes: at 352x288 plane 1 starts at byte 101376, plane 2 at 126720.
    const std::uint8_t *from = picture;
    for (int plane = 0; plane < 3; ++plane) {
        const PlaneSize size = plane_size(plane, width, height);
        std::uint8_t *to = dst.planes[plane];
        for (std::int32_t row = 0; row < size.height; ++row) {
            std::memcpy(to, from, std::size_t(size.width));
            from += size.width;
            // Bytes between the row's width and the pitch stay untouched.
            to += dst.pitches[plane];
        }
    }
}

}  // namespace deco
