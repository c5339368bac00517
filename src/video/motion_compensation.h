#pragma once
#include <cstddef>
#include <cstdint>

#include "deco/deco.h"
#include "dsp/kernel_types.h"

namespace deco {

// The first source offsets that fall back to the zero vector, for each kind
// of area; they depend only on the picture's size, so they are found once
// a picture.
struct PredictionLimits {
    std::int64_t wide, narrow, chroma;  // 16 x 16 and 8 x 8 luma areas, 8 x 8 chroma areas
};

PredictionLimits prediction_limits(const DecoPlayer *player);

// The one-vector prediction is defined here, to be inlined into the
// macroblock loop: it runs for most macroblocks of an inter picture, and a
// call of its own was a sixth of its instructions outside the kernels.
namespace prediction {

// Kernel index from the half-pixel flags: bit 0 horizontal, bit 1 vertical.
inline int half_pel_flags(std::int32_t vx, std::int32_t vy) { return (vx & 1) | ((vy & 1) << 1); }

// Source offset of an area whose own offset is `own`, moved by the
// whole-pixel parts of (vx, vy): a negative offset is mirrored to its
// absolute value, one at or past the limit falls back to the area's own
// position. Computed in 64 bits so that no vector can overflow it.
inline std::ptrdiff_t source_offset(std::ptrdiff_t own, std::int32_t vx, std::int32_t vy, std::int32_t stride,
                                    std::int64_t limit) {
    std::int64_t off = own + static_cast<std::int64_t>(vx >> 1) + static_cast<std::int64_t>(vy >> 1) * stride;
    if (off < 0) off = -off;
    return static_cast<std::ptrdiff_t>(off >= limit ? own : off);
}

// One luma area of width 16 (wide) or 8 at (col, row) of the Y planes.
inline void predict_luma_area(DecoPlayer *player, const KernelTable &kernels, std::int64_t limit, std::int32_t col,
                              std::int32_t row, std::int32_t vx, std::int32_t vy, bool wide) {
    const std::int32_t w = player->width;
    const std::ptrdiff_t own = col + static_cast<std::ptrdiff_t>(row) * w;
    const McKernelFn kernel = kernels.mc[2 * half_pel_flags(vx, vy) + (wide ? 0 : 1)];
    kernel(player->referenceStore.y + source_offset(own, vx, vy, w, limit), player->targetStore.y + own, w, w,
           wide ? 16 : 8);
}

// Both 8x8 chroma areas of the macroblock at luma (x, y) with chroma vector (cx, cy).
inline void predict_chroma(DecoPlayer *player, const KernelTable &kernels, std::int64_t limit, std::int32_t x,
                           std::int32_t y, std::int32_t cx, std::int32_t cy) {
    const std::int32_t c = player->width >> 1;
    const std::ptrdiff_t own = (x >> 1) + static_cast<std::ptrdiff_t>(y >> 1) * c;
    const std::ptrdiff_t off = source_offset(own, cx, cy, c, limit);
    kernels.mcChroma[half_pel_flags(cx, cy)](player->referenceStore.u + off, player->referenceStore.v + off,
                                             player->targetStore.u + own, player->targetStore.v + own, c);
}

// Chroma component of a one-vector macroblock: halved, with quarter-pixel
// results moved to the half-pixel position.
inline std::int32_t chroma_component(std::int32_t v) {
    std::int32_t h = v >> 1;
    if (v & 3) h |= 1;
    return h;
}

}  // namespace prediction

// Prediction of the macroblock at luma (x, y) from referenceStore into
// targetStore with its slot-0 vector.
inline void predict_macroblock(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                               std::int32_t x, std::int32_t y) {
    const std::int32_t r = (y >> 4) + 1, q = (x >> 4) + 1;
    const std::int32_t mvx = player->motionVectors[0][0][r][q];
    const std::int32_t mvy = player->motionVectors[1][0][r][q];
    prediction::predict_luma_area(player, kernels, limits.wide, x, y, mvx, mvy, true);
    prediction::predict_chroma(player, kernels, limits.chroma, x, y, prediction::chroma_component(mvx),
                               prediction::chroma_component(mvy));
}

// Block-wise prediction of an INTER4V macroblock from slots 1..4.
void predict_macroblock_4v(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                           std::int32_t x, std::int32_t y);

}  // namespace deco
