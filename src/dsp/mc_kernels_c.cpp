// PLACEHOLDER (to be replaced by the kernels' owner): C references only.
#include <cstdint>

#include "dsp/mc_kernels.h"

namespace deco {

const char *const kMcKernelNames[kMcKernelCount] = {"rec",   "recc",  "rech", "rechc",
                                                    "recv",  "recvc", "rec4", "rec4c"};

namespace {
template <int Width, int Dx, int Dy>
void mc_c(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride, std::int32_t srcStride,
          std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r, src += srcStride, dst += dstStride) {
        for (int c = 0; c < Width; ++c) {
            if (Dx && Dy)
                dst[c] = (src[c] + src[c + 1] + src[c + srcStride] + src[c + srcStride + 1] + 2) >> 2;
            else if (Dx)
                dst[c] = (src[c] + src[c + 1] + 1) >> 1;
            else if (Dy)
                dst[c] = (src[c] + src[c + srcStride] + 1) >> 1;
            else
                dst[c] = src[c];
        }
    }
}
constexpr McKernelFn kReference[kMcKernelCount] = {
    mc_c<16, 0, 0>, mc_c<8, 0, 0>, mc_c<16, 1, 0>, mc_c<8, 1, 0>,
    mc_c<16, 0, 1>, mc_c<8, 0, 1>, mc_c<16, 1, 1>, mc_c<8, 1, 1>};
}  // namespace

McKernelFn mc_kernel_c(int i) { return kReference[i]; }
McKernelFn mc_kernel_simd(int) { return nullptr; }

}  // namespace deco
