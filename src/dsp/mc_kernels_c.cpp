// Plain C references of the eight kernels, and the choice between them and
// the SIMD versions.
#include <cstddef>
#include <cstdint>

#include "dsp/mc_kernels.h"


namespace deco {

const char *const kMcKernelNames[kMcKernelCount] = {"rec",  "recc",  "rech", "rechc",
                                                    "recv", "recvc", "rec4", "rec4c"};

namespace {

// Dx, Dy: half-pixel position in that direction. Row r reads source row r
// (and r + 1 when Dy), columns 0..Width-1 (and Width when Dx).
template <int Width, int Dx, int Dy>
void mc_reference(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                  std::int32_t srcStride, std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r) {
        const std::uint8_t *a = src + static_cast<std::ptrdiff_t>(r) * srcStride;
        std::uint8_t *out = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
        for (int c = 0; c < Width; ++c) {
            if (Dx && Dy)
                out[c] = static_cast<std::uint8_t>(
                    (a[c] + a[c + 1] + a[c + srcStride] + a[c + srcStride + 1] + 2) >> 2);
            else if (Dx)
                out[c] = static_cast<std::uint8_t>((a[c] + a[c + 1] + 1) >> 1);
            else if (Dy)
                out[c] = static_cast<std::uint8_t>((a[c] + a[c + srcStride] + 1) >> 1);
            else
                out[c] = a[c];
        }
    }
}

constexpr McKernelFn kReference[kMcKernelCount] = {
    mc_reference<16, 0, 0>, mc_reference<8, 0, 0>, mc_reference<16, 1, 0>,
    mc_reference<8, 1, 0>,  mc_reference<16, 0, 1>, mc_reference<8, 0, 1>,
    mc_reference<16, 1, 1>, mc_reference<8, 1, 1>};

template <int Kernel>
void chroma_reference(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                      std::int32_t stride) {
    kReference[Kernel](srcU, dstU, stride, stride, 8);
    kReference[Kernel](srcV, dstV, stride, stride, 8);
}

constexpr McChromaFn kChromaReference[4] = {chroma_reference<1>, chroma_reference<3>, chroma_reference<5>,
                                            chroma_reference<7>};

}  // namespace

McKernelFn mc_kernel_c(int i) { return kReference[i]; }
McChromaFn mc_chroma_c(int f) { return kChromaReference[f]; }

}  // namespace deco
