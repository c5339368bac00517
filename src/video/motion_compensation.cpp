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

McKernelFn wide_kernel(const KernelTable &k, int flags) {
    const McKernelFn kernels[4] = {k.rec, k.rech, k.recv, k.rec4};
    return kernels[flags];
}

McKernelFn narrow_kernel(const KernelTable &k, int flags) {
    const McKernelFn kernels[4] = {k.recc, k.rechc, k.recvc, k.rec4c};
    return kernels[flags];
}

// The first source offset in `plane` whose area (rows + 1 rows of width + 1
// bytes at most) would reach past the reference frame store. Vectors in the
// decoder's range never get there; it keeps any other vector inside the block.
std::int64_t offset_room(const FrameStore &ref, const std::uint8_t *plane, std::int32_t stride,
                         std::int32_t width, std::int32_t rows) {
    const std::int64_t planeStart = plane - ref.y;
    return kFrameStoreBytes - planeStart - static_cast<std::int64_t>(rows) * stride - width;
}

// Source offset of an area at (col, row) of a plane moved by the whole-pixel
// parts of (vx, vy): a negative offset is mirrored to its absolute value, one
// too far down falls back to the area's own position. Computed in 64 bits so
// that no vector can overflow it.
std::ptrdiff_t source_offset(std::int32_t col, std::int32_t row, std::int32_t vx, std::int32_t vy,
                             std::int32_t stride, std::int64_t room) {
    const std::int64_t own = col + static_cast<std::int64_t>(row) * stride;
    std::int64_t off = col + static_cast<std::int64_t>(vx >> 1) +
                       (static_cast<std::int64_t>(row) + (vy >> 1)) * stride;
    if (off < 0) off = -off;
    if (off >= kFallbackRows * stride || off >= room) off = own;
    return static_cast<std::ptrdiff_t>(off);
}

// One luma area of width 16 or 8 at (col, row) of the Y planes.
void predict_luma_area(DecoPlayer *player, const KernelTable &kernels, std::int32_t col, std::int32_t row, std::int32_t vx,
                       std::int32_t vy, bool wide) {
    const std::int32_t w = player->width;
    const std::int32_t size = wide ? 16 : 8;
    const std::ptrdiff_t off =
        source_offset(col, row, vx, vy, w, offset_room(player->referenceStore, player->referenceStore.y, w, size, size));
    const McKernelFn kernel = wide ? wide_kernel(kernels, half_pel_flags(vx, vy)) : narrow_kernel(kernels, half_pel_flags(vx, vy));
    kernel(player->referenceStore.y + off,
           player->targetStore.y + col + static_cast<std::ptrdiff_t>(row) * w, w, w, size);
}

// Both 8x8 chroma areas of the macroblock at luma (x, y) with chroma vector (cx, cy).
void predict_chroma(DecoPlayer *player, const KernelTable &kernels, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
    const std::int32_t c = player->width >> 1;
    const FrameStore &ref = player->referenceStore;
    const std::int64_t roomU = offset_room(ref, ref.u, c, 8, 8);
    const std::int64_t roomV = offset_room(ref, ref.v, c, 8, 8);
    const std::ptrdiff_t off = source_offset(x >> 1, y >> 1, cx, cy, c, roomU < roomV ? roomU : roomV);
    const std::ptrdiff_t own = (x >> 1) + static_cast<std::ptrdiff_t>(y >> 1) * c;
    const McKernelFn kernel = narrow_kernel(kernels, half_pel_flags(cx, cy));
    kernel(ref.u + off, player->targetStore.u + own, c, c, 8);
    kernel(ref.v + off, player->targetStore.v + own, c, c, 8);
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

void predict_macroblock(DecoPlayer *player, const KernelTable &kernels, std::int32_t x, std::int32_t y) {
    const std::int32_t r = y / 16 + 1, q = x / 16 + 1;
    const std::int32_t mvx = player->motionVectors[0][0][r][q];
    const std::int32_t mvy = player->motionVectors[1][0][r][q];
    predict_luma_area(player, kernels, x, y, mvx, mvy, true);
    predict_chroma(player, kernels, x, y, chroma_component(mvx), chroma_component(mvy));
}

void predict_macroblock_4v(DecoPlayer *player, const KernelTable &kernels, std::int32_t x, std::int32_t y) {
    const std::int32_t r = y / 16 + 1, q = x / 16 + 1;
    std::int64_t sumX = 0, sumY = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t vx = player->motionVectors[0][k][r][q];
        const std::int32_t vy = player->motionVectors[1][k][r][q];
        predict_luma_area(player, kernels, x + 8 * ((k - 1) & 1), y + 8 * ((k - 1) >> 1), vx, vy, false);
        sumX += vx;
        sumY += vy;
    }
    predict_chroma(player, kernels, x, y, chroma_component_4v(sumX), chroma_component_4v(sumY));
}

}  // namespace deco
