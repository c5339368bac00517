// The integer transform with NEON, bit-exact with exact_idct, and its fused
// store or add of the clamped result. Each pass runs the eight lines side by
// side (pass 1 on the rows as they are, pass 2 on the transposed block):
// widening 16 x 16-bit multiplies and 32-bit sums wrap exactly as the plain
// version's, and the narrowing keeps the low 16 bits as its stores do.
#include <arm_neon.h>

#include "dsp/exact_idct.h"

namespace deco {

namespace {

// round(2^14 x sqrt(2) x cos(k pi / 16)); C4 is 2^14.
constexpr std::int16_t kC1 = 22725, kC2 = 21407, kC3 = 19266, kC4 = 16384, kC5 = 12873, kC6 = 8867, kC7 = 4520;

// Four lanes of the one-dimensional kernel: element i of each of four
// lines in x[i]; the eight sums, before the final shift.
template <int Rounding>
inline void line_sums(const int16x4_t x[8], int32x4_t s[8]) {
    const int32x4_t r = vdupq_n_s32(Rounding << 14);
    const int32x4_t even = vaddq_s32(vmull_n_s16(x[0], kC4), r);
    const int32x4_t e0 = vmlal_n_s16(even, x[4], kC4);
    const int32x4_t e1 = vmlsl_n_s16(even, x[4], kC4);
    const int32x4_t f0 = vmlal_n_s16(vmull_n_s16(x[2], kC2), x[6], kC6);
    const int32x4_t f1 = vmlsl_n_s16(vmull_n_s16(x[2], kC6), x[6], kC2);
    const int32x4_t a0 = vaddq_s32(e0, f0), a3 = vsubq_s32(e0, f0);
    const int32x4_t a1 = vaddq_s32(e1, f1), a2 = vsubq_s32(e1, f1);
    int32x4_t b0 = vmull_n_s16(x[1], kC1), b1 = vmull_n_s16(x[1], kC3);
    int32x4_t b2 = vmull_n_s16(x[1], kC5), b3 = vmull_n_s16(x[1], kC7);
    b0 = vmlal_n_s16(vmlal_n_s16(vmlal_n_s16(b0, x[3], kC3), x[5], kC5), x[7], kC7);
    b1 = vmlsl_n_s16(vmlsl_n_s16(vmlsl_n_s16(b1, x[3], kC7), x[5], kC1), x[7], kC5);
    b2 = vmlal_n_s16(vmlal_n_s16(vmlsl_n_s16(b2, x[3], kC1), x[5], kC7), x[7], kC3);
    b3 = vmlsl_n_s16(vmlal_n_s16(vmlsl_n_s16(b3, x[3], kC5), x[5], kC3), x[7], kC1);
    s[0] = vaddq_s32(a0, b0);
    s[1] = vaddq_s32(a1, b1);
    s[2] = vaddq_s32(a2, b2);
    s[3] = vaddq_s32(a3, b3);
    s[4] = vsubq_s32(a3, b3);
    s[5] = vsubq_s32(a2, b2);
    s[6] = vsubq_s32(a1, b1);
    s[7] = vsubq_s32(a0, b0);
}

// Pass 1: (sum + 1024) >> 11, wrapping in 32 bits, then the low 16 bits.
inline int16x4_t vertical_result(int32x4_t s) { return vshrn_n_s32(vaddq_s32(s, vdupq_n_s32(1024)), 11); }
// Pass 2: sum >> 20, whose low 16 bits are all there is.
inline int16x4_t horizontal_result(int32x4_t s) { return vmovn_s32(vshrq_n_s32(s, 20)); }

// Transforms the eight lines whose element i is held in v[i], lane by lane.
template <int Rounding, int16x4_t (*Result)(int32x4_t)>
inline void lines(int16x8_t v[8]) {
    int16x4_t lo[8], hi[8];
    for (int i = 0; i < 8; ++i) {
        lo[i] = vget_low_s16(v[i]);
        hi[i] = vget_high_s16(v[i]);
    }
    int32x4_t sumsLo[8], sumsHi[8];
    line_sums<Rounding>(lo, sumsLo);
    line_sums<Rounding>(hi, sumsHi);
    for (int i = 0; i < 8; ++i) v[i] = vcombine_s16(Result(sumsLo[i]), Result(sumsHi[i]));
}

inline void transpose(int16x8_t v[8]) {
    int16x8_t a[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = vtrn1q_s16(v[i], v[i + 1]);
        a[i + 1] = vtrn2q_s16(v[i], v[i + 1]);
    }
    int32x4_t b[8];
    for (int i = 0; i < 8; i += 4) {
        for (int j = 0; j < 2; ++j) {
            const int32x4_t upper = vreinterpretq_s32_s16(a[i + j]), lower = vreinterpretq_s32_s16(a[i + j + 2]);
            b[i + j] = vtrn1q_s32(upper, lower);
            b[i + j + 2] = vtrn2q_s32(upper, lower);
        }
    }
    for (int j = 0; j < 4; ++j) {
        const int64x2_t upper = vreinterpretq_s64_s32(b[j]), lower = vreinterpretq_s64_s32(b[j + 4]);
        v[j] = vreinterpretq_s16_s64(vtrn1q_s64(upper, lower));
        v[j + 4] = vreinterpretq_s16_s64(vtrn2q_s64(upper, lower));
    }
}

// The transformed rows of the block, in v. A block with only its first
// coefficient set comes out flat.
inline void transform_rows(const std::int16_t *block, int16x8_t v[8]) {
    for (int i = 0; i < 8; ++i) v[i] = vld1q_s16(block + 8 * i);
    int16x8_t ac = vsetq_lane_s16(0, v[0], 0);
    for (int i = 1; i < 8; ++i) ac = vorrq_s16(ac, v[i]);
    if (vmaxvq_u16(vreinterpretq_u16_s16(ac)) == 0) {
        const int16x8_t flat = vdupq_n_s16(std::int16_t((std::int16_t(block[0] * 8) + 32) >> 6));
        for (int i = 0; i < 8; ++i) v[i] = flat;
        return;
    }
    lines<0, vertical_result>(v);
    transpose(v);
    lines<32, horizontal_result>(v);
    transpose(v);
}

inline void clear_rows(std::int16_t *block) {
    for (int i = 0; i < 8; ++i) vst1q_s16(block + 8 * i, vdupq_n_s16(0));
}

// A row of 16-bit values as bytes clamped to 0..253: the saturating narrow
// takes them to 0..255, the minimum to 253.
inline uint8x8_t clamp_253(int16x8_t row) { return vmin_u8(vqmovun_s16(row), vdup_n_u8(253)); }

}  // namespace

void exact_idct_neon(std::int16_t *block) {
    int16x8_t v[8];
    transform_rows(block, v);
    for (int i = 0; i < 8; ++i) vst1q_s16(block + 8 * i, v[i]);
}

void transform_store_neon(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    int16x8_t v[8];
    transform_rows(block, v);
    clear_rows(block);
    for (int i = 0; i < 8; ++i, dst += stride) vst1_u8(dst, clamp_253(v[i]));
}

void transform_add_neon(std::int16_t *block, std::uint8_t *dst, std::int32_t stride) {
    int16x8_t v[8];
    transform_rows(block, v);
    clear_rows(block);
    for (int i = 0; i < 8; ++i, dst += stride) {
        // The 16-bit sums wrap, as the plain version's do.
        const int16x8_t sum = vaddq_s16(v[i], vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))));
        vst1_u8(dst, clamp_253(sum));
    }
}

}  // namespace deco
