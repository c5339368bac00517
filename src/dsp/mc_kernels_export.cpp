// The exported kernels. They work without Deco_Init (a host may call them on
// their own) and follow the reference switch, so they pick their version on
// each call instead of reading the kernel table.
#include <cstdint>

#include "deco/deco.h"
#include "dsp/mc_kernels.h"

namespace {

inline void run_exported(int kernel, const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                         std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;  // a host may pass no rows: nothing is read or written
    deco::mc_kernel_best(kernel)(src, dst, dstStride, srcStride, n);
}

}  // namespace

extern "C" {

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

}  // extern "C"
