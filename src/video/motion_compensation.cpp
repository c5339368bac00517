// Motion-compensated prediction of one macroblock from the reference picture.
#include "video/motion_compensation.h"

#include <cstddef>
#include <cstdint>

#include "format/unit_format.h"

namespace deco {

namespace {

// Offsets at or beyond this many rows of a plane fall back to the zero vector.
constexpr std::int64_t kFallbackRows = 576;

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

}  // namespace

PredictionLimits prediction_limits(const DecoPlayer *player) {
    const FrameStore &ref = player->referenceStore;
    const std::int32_t w = player->width, c = w >> 1;
    const std::int64_t u = offset_limit(ref, ref.u, c, 8), v = offset_limit(ref, ref.v, c, 8);
    return {offset_limit(ref, ref.y, w, 16), offset_limit(ref, ref.y, w, 8), u < v ? u : v};
}

void predict_macroblock_4v(DecoPlayer *player, const KernelTable &kernels, const PredictionLimits &limits,
                           std::int32_t x, std::int32_t y) {
    const std::int32_t r = (y >> 4) + 1, q = (x >> 4) + 1;
    std::int64_t sumX = 0, sumY = 0;
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t vx = player->motionVectors[0][k][r][q];
        const std::int32_t vy = player->motionVectors[1][k][r][q];
        prediction::predict_luma_area(player, kernels, limits.narrow, x + 8 * ((k - 1) & 1), y + 8 * ((k - 1) >> 1), vx,
                                      vy, false);
        sumX += vx;
        sumY += vy;
    }
    prediction::predict_chroma(player, kernels, limits.chroma, x, y, chroma_component_4v(sumX),
                               chroma_component_4v(sumY));
}

}  // namespace deco
