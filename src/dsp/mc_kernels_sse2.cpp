// SSE2 versions of the eight kernels: 16 or 8 pixels per operation with
// unaligned loads and stores. The two-tap average is pavgb, which is exactly
// (a + b + 1) >> 1; the four-tap average is built from it with a one-bit
// correction, so no kernel widens to 16 bits.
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

// The four-tap average from byte averages. With p = pavgb(a, b) and
// q = pavgb(c, d), each rounded up, pavgb(p, q) exceeds (a + b + c + d + 2) >> 2
// by one exactly when p + q is odd and a + b or c + d was odd; that bit is
// taken off. A row's p and (a ^ b) serve both output rows that use the row.
struct RowPairs {
    __m128i average, odd;  // pavgb of horizontal neighbours, their xor
};

inline RowPairs row_pairs(__m128i left, __m128i right) {
    return {_mm_avg_epu8(left, right), _mm_xor_si128(left, right)};
}

inline __m128i four_tap(const RowPairs &upper, const RowPairs &lower, __m128i ones) {
    const __m128i rounded = _mm_avg_epu8(upper.average, lower.average);
    const __m128i excess = _mm_and_si128(
        _mm_and_si128(_mm_or_si128(upper.odd, lower.odd), _mm_xor_si128(upper.average, lower.average)), ones);
    return _mm_sub_epi8(rounded, excess);
}

void rec4_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
               std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;
    const __m128i ones = _mm_set1_epi8(1);
    RowPairs upper = row_pairs(load16(src), load16(src + 1));
    for (std::int32_t r = 0; r < n; ++r) {
        const std::uint8_t *row = row_at(src, srcStride, r + 1);
        const RowPairs lower = row_pairs(load16(row), load16(row + 1));
        store16(row_at(dst, dstStride, r), four_tap(upper, lower, ones));
        upper = lower;
    }
}

void rec4c_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                std::int32_t srcStride, std::int32_t n) {
    if (n < 1) return;
    const __m128i ones = _mm_set1_epi8(1);
    RowPairs upper = row_pairs(load8(src), load8(src + 1));
    for (std::int32_t r = 0; r < n; ++r) {
        const std::uint8_t *row = row_at(src, srcStride, r + 1);
        const RowPairs lower = row_pairs(load8(row), load8(row + 1));
        store8(row_at(dst, dstStride, r), four_tap(upper, lower, ones));
        upper = lower;
    }
}

// A row of U in the low half, the same row of V in the high half.
inline __m128i load_uv(const std::uint8_t *u, const std::uint8_t *v) { return _mm_unpacklo_epi64(load8(u), load8(v)); }
inline void store_uv(std::uint8_t *u, std::uint8_t *v, __m128i uv) {
    store8(u, uv);
    store8(v, _mm_unpackhi_epi64(uv, uv));
}

void chroma_copy_sse2(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                      std::int32_t stride) {
    for (std::int32_t r = 0; r < 8; ++r) {
        store8(row_at(dstU, stride, r), load8(row_at(srcU, stride, r)));
        store8(row_at(dstV, stride, r), load8(row_at(srcV, stride, r)));
    }
}

void chroma_h_sse2(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                   std::int32_t stride) {
    for (std::int32_t r = 0; r < 8; ++r) {
        const std::uint8_t *u = row_at(srcU, stride, r), *v = row_at(srcV, stride, r);
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r),
                 _mm_avg_epu8(load_uv(u, v), load_uv(u + 1, v + 1)));
    }
}

void chroma_v_sse2(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                   std::int32_t stride) {
    __m128i upper = load_uv(srcU, srcV);
    for (std::int32_t r = 0; r < 8; ++r) {
        const __m128i lower = load_uv(row_at(srcU, stride, r + 1), row_at(srcV, stride, r + 1));
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r), _mm_avg_epu8(upper, lower));
        upper = lower;
    }
}

void chroma_4_sse2(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                   std::int32_t stride) {
    const __m128i ones = _mm_set1_epi8(1);
    RowPairs upper = row_pairs(load_uv(srcU, srcV), load_uv(srcU + 1, srcV + 1));
    for (std::int32_t r = 0; r < 8; ++r) {
        const std::uint8_t *u = row_at(srcU, stride, r + 1), *v = row_at(srcV, stride, r + 1);
        const RowPairs lower = row_pairs(load_uv(u, v), load_uv(u + 1, v + 1));
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r), four_tap(upper, lower, ones));
        upper = lower;
    }
}

constexpr McChromaFn kChromaSse2[4] = {chroma_copy_sse2, chroma_h_sse2, chroma_v_sse2, chroma_4_sse2};

constexpr McKernelFn kSse2[kMcKernelCount] = {rec_sse2,  recc_sse2,  rech_sse2, rechc_sse2,
                                              recv_sse2, recvc_sse2, rec4_sse2, rec4c_sse2};

}  // namespace

McKernelFn mc_kernel_sse2(int i) { return kSse2[i]; }
McChromaFn mc_chroma_sse2(int f) { return kChromaSse2[f]; }

}  // namespace deco
