// Plain C references of the eight kernels, and the choice between them and
// the SIMD versions.
#include <cstddef>
#include <cstdint>

#include "dsp/mc_kernels.h"

#if defined(DECO_MC_X86) && defined(_MSC_VER)
#include <intrin.h>
#endif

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

#ifdef DECO_MC_X86
bool processor_has_sse2() {
#if defined(__x86_64__) || defined(_M_X64)
    return true;  // part of the 64-bit instruction set
#elif defined(_MSC_VER)
    int regs[4];
    __cpuid(regs, 1);
    return (regs[3] >> 26) & 1;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#endif
}
#endif

}  // namespace

McKernelFn mc_kernel_c(int i) { return kReference[i]; }

McKernelFn mc_kernel_simd(int i) {
#ifdef DECO_MC_X86
    // Asked once; the answer does not change while the process runs.
    static const bool hasSse2 = processor_has_sse2();
    if (hasSse2) return mc_kernel_sse2(i);
#endif
    (void)i;
    return nullptr;
}

}  // namespace deco
