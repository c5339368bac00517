// SSE2 versions of the eight kernels and the chroma pairs, one template
// over width and half-pixel position as the C reference is: 16 or 8 pixels
// per operation with unaligned loads and stores. The two-tap average is pavgb, which is exactly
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

// Where a kernel's rows come from and go to: one plane, 16 or 8 pixels a
// row, or the same row of U (low eight bytes) and V (high eight) in one
// register. load(r, dx) is source row r moved right by dx pixels.
template <int Width>
struct PlaneRows {
    const std::uint8_t *src;
    std::uint8_t *dst;
    std::int32_t dstStride, srcStride;

    __m128i load(std::int32_t r, int dx) const {
        const std::uint8_t *p = row_at(src, srcStride, r) + dx;
        if constexpr (Width == 16) {
            return load16(p);
        } else {
            return load8(p);
        }
    }
    void store(std::int32_t r, __m128i v) const {
        if constexpr (Width == 16) {
            store16(row_at(dst, dstStride, r), v);
        } else {
            store8(row_at(dst, dstStride, r), v);
        }
    }
};

struct ChromaRows {
    const std::uint8_t *srcU, *srcV;
    std::uint8_t *dstU, *dstV;
    std::int32_t stride;

    __m128i load(std::int32_t r, int dx) const {
        return _mm_unpacklo_epi64(load8(row_at(srcU, stride, r) + dx), load8(row_at(srcV, stride, r) + dx));
    }
    void store(std::int32_t r, __m128i uv) const {
        store8(row_at(dstU, stride, r), uv);
        store8(row_at(dstV, stride, r), _mm_unpackhi_epi64(uv, uv));
    }
};

// The n rows of a prediction at half-pixel position (Dx, Dy). The vertical
// and four-tap kernels keep each source row's loads (and pairs) for the
// next output row.
template <int Dx, int Dy, class Rows>
[[gnu::always_inline]] inline void predict_rows(const Rows &rows, std::int32_t n) {
    if constexpr (Dx && Dy) {
        if (n < 1) return;
        const __m128i ones = _mm_set1_epi8(1);
        RowPairs upper = row_pairs(rows.load(0, 0), rows.load(0, 1));
        for (std::int32_t r = 0; r < n; ++r) {
            const RowPairs lower = row_pairs(rows.load(r + 1, 0), rows.load(r + 1, 1));
            rows.store(r, four_tap(upper, lower, ones));
            upper = lower;
        }
    } else if constexpr (Dy) {
        if (n < 1) return;
        __m128i upper = rows.load(0, 0);
        for (std::int32_t r = 0; r < n; ++r) {
            const __m128i lower = rows.load(r + 1, 0);
            rows.store(r, _mm_avg_epu8(upper, lower));
            upper = lower;
        }
    } else if constexpr (Dx) {
        for (std::int32_t r = 0; r < n; ++r) rows.store(r, _mm_avg_epu8(rows.load(r, 0), rows.load(r, 1)));
    } else {
        for (std::int32_t r = 0; r < n; ++r) rows.store(r, rows.load(r, 0));
    }
}

// The decoder's areas are as high as they are wide: with that count known
// at compile time the rows' loop unrolls, which halves a copy's
// instructions; other counts come from the exported kernels.
template <int Width, int Dx, int Dy>
void mc_sse2(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride, std::int32_t srcStride,
             std::int32_t n) {
    const PlaneRows<Width> rows{src, dst, dstStride, srcStride};
    if (n == Width) {
        predict_rows<Dx, Dy>(rows, Width);
    } else {
        predict_rows<Dx, Dy>(rows, n);
    }
}

// The copy takes each plane alone, as joining the halves would only add
// shuffles.
template <int Dx, int Dy>
void chroma_sse2(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                 std::int32_t stride) {
    if constexpr (!Dx && !Dy) {
        predict_rows<0, 0>(PlaneRows<8>{srcU, dstU, stride, stride}, 8);
        predict_rows<0, 0>(PlaneRows<8>{srcV, dstV, stride, stride}, 8);
    } else {
        predict_rows<Dx, Dy>(ChromaRows{srcU, srcV, dstU, dstV, stride}, 8);
    }
}

constexpr McChromaFn kChromaSse2[4] = {chroma_sse2<0, 0>, chroma_sse2<1, 0>, chroma_sse2<0, 1>, chroma_sse2<1, 1>};

constexpr McKernelFn kSse2[kMcKernelCount] = {mc_sse2<16, 0, 0>, mc_sse2<8, 0, 0>, mc_sse2<16, 1, 0>,
                                              mc_sse2<8, 1, 0>,  mc_sse2<16, 0, 1>, mc_sse2<8, 0, 1>,
                                              mc_sse2<16, 1, 1>, mc_sse2<8, 1, 1>};

}  // namespace

McKernelFn mc_kernel_sse2(int i) { return kSse2[i]; }
McChromaFn mc_chroma_sse2(int f) { return kChromaSse2[f]; }

}  // namespace deco
