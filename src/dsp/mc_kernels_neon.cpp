// NEON versions of the eight kernels and the chroma pair: 16 or 8 pixels
// per operation. The two-tap average is vrhadd, exactly (a + b + 1) >> 1;
// the four-tap one adds the horizontal pairs of two rows in 16 bits and
// narrows with a rounding shift, exactly (a + b + c + d + 2) >> 2. A row's
// pair sums serve both output rows that use the row.
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "dsp/mc_kernels.h"

namespace deco {

namespace {

// Widening before the multiply keeps a large row offset from overflowing 32 bits, and a negative
// stride still steps backwards.
inline const std::uint8_t *row_at(const std::uint8_t *p, std::int32_t stride, std::int32_t r) {
    return p + static_cast<std::ptrdiff_t>(r) * stride;
}
inline std::uint8_t *row_at(std::uint8_t *p, std::int32_t stride, std::int32_t r) {
    return p + static_cast<std::ptrdiff_t>(r) * stride;
}

// The 16-wide and the 8-wide kernels differ only in their loads and stores.
struct Wide {
    using Pixels = uint8x16_t;
    // Sums of horizontal neighbours for columns 0..7 and 8..15. Each is at most 510, and two rows
    // together at most 1020, so 16 bits are ample.
    struct Sums {
        uint16x8_t low, high;
    };
    static Pixels load(const std::uint8_t *p) { return vld1q_u8(p); }
    static void store(std::uint8_t *p, Pixels v) { vst1q_u8(p, v); }
    static Pixels average(Pixels a, Pixels b) { return vrhaddq_u8(a, b); }
    // Reads 17 bytes, p[0] to p[16], since the last column needs its right neighbour.
    static Sums pair_sums(const std::uint8_t *p) {
        const Pixels left = load(p), right = load(p + 1);
        return {vaddl_u8(vget_low_u8(left), vget_low_u8(right)), vaddl_high_u8(left, right)};
    }
    // The narrowing shift adds 2 before dividing by 4: pixels 1, 2, 2, 2 give (7 + 2) >> 2 = 2.
    // The largest result is 255, so narrowing to bytes loses nothing.
    static Pixels four_tap(const Sums &upper, const Sums &lower) {
        return vcombine_u8(vrshrn_n_u16(vaddq_u16(upper.low, lower.low), 2),
                           vrshrn_n_u16(vaddq_u16(upper.high, lower.high), 2));
    }
};

// Offers the same names as Wide, so the kernel templates below take either. Eight sums fit one
// register, so Sums needs no halves here.
struct Narrow {
    using Pixels = uint8x8_t;
    using Sums = uint16x8_t;
    static Pixels load(const std::uint8_t *p) { return vld1_u8(p); }
    static void store(std::uint8_t *p, Pixels v) { vst1_u8(p, v); }
    static Pixels average(Pixels a, Pixels b) { return vrhadd_u8(a, b); }
    // Reads 9 bytes, one beyond the eight columns.
    static Sums pair_sums(const std::uint8_t *p) { return vaddl_u8(load(p), load(p + 1)); }
    static Pixels four_tap(Sums upper, Sums lower) { return vrshrn_n_u16(vaddq_u16(upper, lower), 2); }
};

// W sets the width; the two strides are independent, and an n of zero or less copies nothing.
template <typename W>
void copy_neon(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride, std::int32_t srcStride,
               std::int32_t n) {
    for (std::int32_t r = 0; r < n; ++r) W::store(row_at(dst, dstStride, r), W::load(row_at(src, srcStride, r)));
}

template <typename W>
void horizontal_neon(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride, std::int32_t srcStride,
                     std::int32_t n) {
    // The second load starts one pixel to the right, so each source row must have 17 readable
    // bytes for Wide or 9 for Narrow.
    for (std::int32_t r = 0; r < n; ++r) {
        const std::uint8_t *a = row_at(src, srcStride, r);
        W::store(row_at(dst, dstStride, r), W::average(W::load(a), W::load(a + 1)));
    }
}

template <typename W>
void vertical_neon(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride, std::int32_t srcStride,
                   std::int32_t n) {
    // Without this test the load below would read a source row even when no output is wanted.
    if (n < 1) return;
    typename W::Pixels upper = W::load(src);
    for (std::int32_t r = 0; r < n; ++r) {
        // Output row r needs source rows r and r + 1, so n output rows read n + 1 source rows.
        // Carrying lower over as the next upper loads each of them once.
        const typename W::Pixels lower = W::load(row_at(src, srcStride, r + 1));
        W::store(row_at(dst, dstStride, r), W::average(upper, lower));
        upper = lower;
    }
}

template <typename W>
void four_tap_neon(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride, std::int32_t srcStride,
                   std::int32_t n) {
    // As in the vertical kernel, the first source row is read before the loop, so an empty request
    // has to leave here.
    if (n < 1) return;
    typename W::Sums upper = W::pair_sums(src);
    for (std::int32_t r = 0; r < n; ++r) {
        // Only the new lower row is summed on each pass. In all, n + 1 rows are read, each one
        // pixel wider than the output.
        const typename W::Sums lower = W::pair_sums(row_at(src, srcStride, r + 1));
        W::store(row_at(dst, dstStride, r), W::four_tap(upper, lower));
        upper = lower;
    }
}

// The chroma pair: a row of U in the low eight bytes, the same row of V in
// the high eight, through the 16-wide arithmetic.
inline uint8x16_t load_uv(const std::uint8_t *u, const std::uint8_t *v) { return vcombine_u8(vld1_u8(u), vld1_u8(v)); }
// Writes exactly eight bytes to each plane, so pixels beside the block stay untouched.
inline void store_uv(std::uint8_t *u, std::uint8_t *v, uint8x16_t uv) {
    vst1_u8(u, vget_low_u8(uv));
    vst1_u8(v, vget_high_u8(uv));
}
// U's sums go in low and V's in high, which lets Wide::four_tap return them in the layout store_uv
// expects. Neighbours are added within each plane, so U's last column never mixes with V's first.
inline Wide::Sums pair_sums_uv(const std::uint8_t *u, const std::uint8_t *v) {
    return {vaddl_u8(vld1_u8(u), vld1_u8(u + 1)), vaddl_u8(vld1_u8(v), vld1_u8(v + 1))};
}

void chroma_copy_neon(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                      std::int32_t stride) {
    // The height is fixed at eight rows, and one stride serves both sources and both destinations.
    for (std::int32_t r = 0; r < 8; ++r) {
        const uint8x16_t uv = load_uv(row_at(srcU, stride, r), row_at(srcV, stride, r));
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r), uv);
    }
}

void chroma_h_neon(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                   std::int32_t stride) {
    for (std::int32_t r = 0; r < 8; ++r) {
        const std::uint8_t *u = row_at(srcU, stride, r), *v = row_at(srcV, stride, r);
        // The right neighbours are loaded afresh from u + 1 and v + 1. Shifting the joined
        // register by a byte would instead pair U's pixel 7 with V's pixel 0.
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r), vrhaddq_u8(load_uv(u, v), load_uv(u + 1, v + 1)));
    }
}

void chroma_v_neon(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                   std::int32_t stride) {
    // No row-count test is needed with a fixed height. Nine source rows are read from each plane,
    // the ninth for the last output row.
    uint8x16_t upper = load_uv(srcU, srcV);
    for (std::int32_t r = 0; r < 8; ++r) {
        const uint8x16_t lower = load_uv(row_at(srcU, stride, r + 1), row_at(srcV, stride, r + 1));
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r), vrhaddq_u8(upper, lower));
        upper = lower;
    }
}

void chroma_4_neon(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU, std::uint8_t *dstV,
                   std::int32_t stride) {
    // Reads nine rows of nine pixels from each plane; the sums of a row serve the output rows
    // above and below it, as in four_tap_neon.
    Wide::Sums upper = pair_sums_uv(srcU, srcV);
    for (std::int32_t r = 0; r < 8; ++r) {
        const Wide::Sums lower = pair_sums_uv(row_at(srcU, stride, r + 1), row_at(srcV, stride, r + 1));
        store_uv(row_at(dstU, stride, r), row_at(dstV, stride, r), Wide::four_tap(upper, lower));
        upper = lower;
    }
}

// Indexed by the half-pixel flags, horizontal in bit 0 and vertical in bit 1, so f = 2 selects
// chroma_v_neon.
constexpr McChromaFn kChromaNeon[4] = {chroma_copy_neon, chroma_h_neon, chroma_v_neon, chroma_4_neon};

// The order must match kMcKernelNames and the C reference table, because callers pass the same
// index to each. Entry 2f is the wide kernel and 2f + 1 the narrow one: index 5 is f = 2, narrow,
// hence vertical_neon<Narrow>.
constexpr McKernelFn kNeon[kMcKernelCount] = {
    copy_neon<Wide>,     copy_neon<Narrow>,     horizontal_neon<Wide>, horizontal_neon<Narrow>,
    vertical_neon<Wide>, vertical_neon<Narrow>, four_tap_neon<Wide>,   four_tap_neon<Narrow>};

}  // namespace

// The index is not checked: i must be 0..7 here, and f must be 0..3 in the chroma lookup below.
McKernelFn mc_kernel_neon(int i) { return kNeon[i]; }
McChromaFn mc_chroma_neon(int f) { return kChromaNeon[f]; }

}  // namespace deco
