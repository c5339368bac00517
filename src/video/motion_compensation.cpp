// Motion-compensated prediction of one macroblock from the reference picture.
#include "video/motion_compensation.h"

#include <cstddef>
#include <cstdint>

#include "format/unit_format.h"

namespace deco {

namespace {

// Offsets at or beyond this many rows of a plane fall back to the zero vector.
constexpr std::int64_t kFallbackRows = 576;

// Kernel index from the half-pixel flags: bit 0 horizontal, bit 1 vertical.
inline int half_pel_flags(std::int32_t vx, std::int32_t vy) { return (vx & 1) | ((vy & 1) << 1); }

// The first source offset in `plane` that falls back: one whose area
// (size + 1 rows of size + 1 bytes at most) would reach past the reference
// frame store, or that lies kFallbackRows rows down. Vectors in
// the decoder's range never reach past the store; the limit keeps any
// other vector inside the block.
std::int64_t offset_limit(const FrameStore &ref, const std::uint8_t *plane, std::int32_t stride, std::int32_t size) {
    const std::int64_t planeStart = plane - ref.y;
    const std::int64_t room = kFrameStoreBytes - planeStart - static_cast<std::int64_t>(size) * stride - size;
    const std::int64_t rows = kFallbackRows * stride;
    return room < rows ? room : rows;
}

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

// Chroma component from the sum of the four block vectors' components
// (H.263 Table 16: sixteenths rounded to the nearest half pixel).
// The sum is 64-bit so that no four vectors can overflow it; the result,
// about a quarter of the sum, fits 32 bits.
inline std::int32_t chroma_component_4v(std::int64_t sum) {
    static constexpr std::int32_t kSixteenths[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const std::int64_t magnitude = sum < 0 ? -sum : sum;
    const std::int64_t c = kSixteenths[magnitude % 16] + 2 * (magnitude / 16);
    return static_cast<std::int32_t>(sum < 0 ? -c : c);
}

}  // namespace

PredictionLimits prediction_limits(const DecoPlayer *player) {
    const FrameStore &ref = player->referenceStore;
    const std::int32_t w = player->width, c = w >> 1;
    const std::int64_t u = offset_limit(ref, ref.u, c, 8), v = offset_limit(ref, ref.v, c, 8);
    return {offset_limit(ref, ref.y, w, 16), offset_limit(ref, ref.y, w, 8), u < v ? u : v};
}

void predict_macroblock(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                        std::int32_t x, std::int32_t y) {
    const std::int32_t r = (y >> 4) + 1, q = (x >> 4) + 1;
    const std::int32_t mvx = player->motionVectors[0][0][r][q];
    const std::int32_t mvy = player->motionVectors[1][0][r][q];
    predict_luma_area(player, kernels, limits.wide, x, y, mvx, mvy, true);
    predict_chroma(player, kernels, limits.chroma, x, y, chroma_component(mvx), chroma_component(mvy));
}

void predict_macroblock_4v(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                           std::int32_t x, std::int32_t y) {
    const std::int32_t r = (y >> 4) + 1, q = (x >> 4) + 1;
    std::int64_t sumX = 0, sumY = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t vx = player->motionVectors[0][k][r][q];
        const std::int32_t vy = player->motionVectors[1][k][r][q];
        predict_luma_area(player, kernels, limits.narrow, x + 8 * ((k - 1) & 1), y + 8 * ((k - 1) >> 1), vx, vy,
                          false);
        sumX += vx;
        sumY += vy;
    }
    predict_chroma(player, kernels, limits.chroma, x, y, chroma_component_4v(sumX), chroma_component_4v(sumY));
}

}  // namespace deco
