// The exported kernels, transforms and processor probe. They work without
// Deco_Init (a host may call them on their own) and follow the library's CPU
// mask, so each call picks its version from the masked processor flags.
#include <cstdint>

#include "core/library.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "platform/cpu_features.h"

namespace {

// Shared body of the eight rec exports. The kernel is looked up again on each call and nothing is
// kept between calls, so no setup call has to come first.
inline void run_exported(int kernel, const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                         std::int32_t srcStride, std::int32_t n) {
    // Negative counts leave here too, before the lookup, so a kernel is entered only with n of 1
    // or more.
    if (n < 1) return;  // a host may pass no rows: nothing is read or written
    // The first call returns the kernel and the second runs it. The source pointer comes before
    // the destination, but dstStride comes before srcStride; both strides are int32_t, so swapping
    // them would still compile.
    deco::mc_kernel_for(kernel, deco::active_cpu_flags())(src, dst, dstStride, srcStride, n);
}

deco::ExportIdctTable export_idct() { return deco::export_idct_for(deco::active_cpu_flags()); }

}  // namespace

extern "C" {

// The exports pass indexes 0 to 7 in the order they stand here, recv_asm passing 4 for example.
// Each number must keep matching what mc_kernel_for selects for it.
DECO_API void DECO_CALL rec_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                int32_t n) {
    run_exported(0, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL recc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                 int32_t n) {
    run_exported(1, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL rech_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                 int32_t n) {
    run_exported(2, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL rechc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                  int32_t n) {
    run_exported(3, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL recv_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                 int32_t n) {
    run_exported(4, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL recvc_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                  int32_t n) {
    run_exported(5, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL rec4_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                 int32_t n) {
    run_exported(6, src, dst, dstStride, srcStride, n);
}
DECO_API void DECO_CALL rec4c_asm(const uint8_t *src, uint8_t *dst, int32_t dstStride, int32_t srcStride,
                                  int32_t n) {
    run_exported(7, src, dst, dstStride, srcStride, n);
}

// The export's name fixes which table member runs, while the flags decide which table it is taken
// from.
DECO_API void DECO_CALL idct_mmx(int16_t *block) { export_idct().mmx(block); }

DECO_API void DECO_CALL idct_xmm(int16_t *block) { export_idct().xmm(block); }

DECO_API void DECO_CALL idct_sse2(int16_t *block) { export_idct().sse2(block); }

DECO_API int DECO_CALL check_cpu_features(void) {
    // Clears three bits and passes the others on unchanged. The kernels choose by active_cpu_flags
    // instead, so this result need not equal the flags they use.
    return deco::probe_cpu_flags() & ~(deco::kCpuAvx2 | deco::kCpuAvx512 | deco::kCpuNeon);
}

}  // extern "C"
