// The host's own picture of Deco_CopyPicture: three planes with row
// pitches of its choosing, such as a texture's locked memory.
#pragma once
#include <cstdint>

#include "deco/deco.h"

namespace deco {

// Whether `dst` can take a picture of width x height: every plane given, and
// every pitch at least its plane's width.
bool host_picture_fits(const DecoPictureCopy &dst, std::int32_t width, std::int32_t height);
// Copies the planar picture at `picture` row by row into the host's planes.
void copy_to_host_picture(const std::uint8_t *picture, std::int32_t width, std::int32_t height,
                          const DecoPictureCopy &dst);

}  // namespace deco
