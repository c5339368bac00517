// SSE2 versions of the eight kernels: 16 or 8 pixels per operation with
// unaligned loads and stores. The two-tap average is pavgb, which is exactly
// (a + b + 1) >> 1; the four-tap average is summed in 16-bit lanes, and the
// pair sums of one source row serve both output rows that use it.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/mc_kernels.h"

namespace deco {

namespace {

inline const std::uint8_t *row_at(const std::uint8_t *p, std::int32_t stride, std::int32_t r) {
    return p + static_cast<std::ptrdiff_t>(r) * stride;
}
inline std::uint8_t *row_at(std::uint8_t *p, std::int32_t stride, std::int32_t r) {
    return p + static_cast<std::ptrdiff_t>(r) * stride;
}

inline __m128i load16(const std::uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline __m128i load8(const std::uint8_t *p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}
inline void store16(std::uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
inline void store8(std::uint8_t *p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v); }

void rec_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
              std::int32_t srcStride, std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r)
        store16(row_at(dst, dstStride, r), load16(row_at(src, srcStride, r)));
}

void recc_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
               std::int32_t srcStride, std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r)
        store8(row_at(dst, dstStride, r), load8(row_at(src, srcStride, r)));
}

void rech_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
               std::int32_t srcStride, std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r) {
        const std::uint8_t *a = row_at(src, srcStride, r);
        store16(row_at(dst, dstStride, r), _mm_avg_epu8(load16(a), load16(a + 1)));
    }
}

void rechc_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                std::int32_t srcStride, std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r) {
        const std::uint8_t *a = row_at(src, srcStride, r);
        store8(row_at(dst, dstStride, r), _mm_avg_epu8(load8(a), load8(a + 1)));
    }
}

void recv_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
               std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;
    __m128i upper = load16(src);
    for (std::int32_t r = 0; r < n; ++r) {
        const __m128i lower = load16(row_at(src, srcStride, r + 1));
        store16(row_at(dst, dstStride, r), _mm_avg_epu8(upper, lower));
        upper = lower;
    }
}

void recvc_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;
    __m128i upper = load8(src);
    for (std::int32_t r = 0; r < n; ++r) {
        const __m128i lower = load8(row_at(src, srcStride, r + 1));
        store8(row_at(dst, dstStride, r), _mm_avg_epu8(upper, lower));
        upper = lower;
    }
}

// Sums of horizontally adjacent pixels of one row, in 16-bit lanes.
struct PairSums16 {
    __m128i low, high;
};

inline PairSums16 pair_sums16(const std::uint8_t *row) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = load16(row), b = load16(row + 1);
    return {_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
            _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero))};
}

inline __m128i pair_sums8(const std::uint8_t *row) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi16(_mm_unpacklo_epi8(load8(row), zero), _mm_unpacklo_epi8(load8(row + 1), zero));
}

void rec4_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
               std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;
    const __m128i two = _mm_set1_epi16(2);
    PairSums16 upper = pair_sums16(src);
    for (std::int32_t r = 0; r < n; ++r) {
        const PairSums16 lower = pair_sums16(row_at(src, srcStride, r + 1));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(upper.low, lower.low), two), 2);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(upper.high, lower.high), two), 2);
        store16(row_at(dst, dstStride, r), _mm_packus_epi16(low, high));
        upper = lower;
    }
}

void rec4c_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;
    const __m128i two = _mm_set1_epi16(2);
    __m128i upper = pair_sums8(src);
    for (std::int32_t r = 0; r < n; ++r) {
        const __m128i lower = pair_sums8(row_at(src, srcStride, r + 1));
        const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(upper, lower), two), 2);
        store8(row_at(dst, dstStride, r), _mm_packus_epi16(sum, sum));
        upper = lower;
    }
}

constexpr McKernelFn kSse2[kMcKernelCount] = {rec_sse2,  recc_sse2,  rech_sse2, rechc_sse2,
                                              recv_sse2, recvc_sse2, rec4_sse2, rec4c_sse2};

}  // namespace

McKernelFn mc_kernel_sse2(int i) { return kSse2[i]; }

}  // namespace deco
