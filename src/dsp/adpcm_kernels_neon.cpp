// The NEON G.721 frame decoder: the eight FMULTs side by side, as in the
// SSE2 version, the zero predictor's coefficients and the history kept in
// two registers. NEON counts leading zeros and shifts each lane by its own
// signed count, so the floating format is computed as the C reference
// writes it, in 16-bit lanes: every product keeps its low 15 bits, and the
// predictor sums wrap to 16 bits as the reference's do.
#include <arm_neon.h>

#include <cstddef>

#include "dsp/adpcm_kernels.h"
#include "format/g721_steps.h"

namespace deco {

namespace {

static_assert(offsetof(AdpcmState, b) == offsetof(AdpcmState, a) + 4, "a and b side by side");
static_assert(offsetof(AdpcmState, sr) == offsetof(AdpcmState, dq) + 12, "dq and sr side by side");

// coef: B1..B6, A1, A2; history: DQ1..DQ6, SR1, SR2.
inline Prediction predict(int16x8_t coef, int16x8_t history) {
    const int16x8_t an = vshrq_n_s16(coef, 2);
    const uint16x8_t anmag = vandq_u16(vreinterpretq_u16_s16(vabsq_s16(an)), vdupq_n_u16(0x1FFF));
    // ANEXP, the significant bits of ANMAG; ANMANT its six leading bits
    // (32 for 0), by one shift left or right.
    const int16x8_t bits = vsubq_s16(vdupq_n_s16(16), vreinterpretq_s16_u16(vclzq_u16(anmag)));
    const uint16x8_t anmant = vorrq_u16(vshlq_u16(anmag, vsubq_s16(vdupq_n_s16(6), bits)),
                                        vandq_u16(vceqzq_u16(anmag), vdupq_n_u16(32)));
    const uint16x8_t srn = vreinterpretq_u16_s16(history);
    const uint16x8_t wanmant =
        vshrq_n_u16(vmlaq_u16(vdupq_n_u16(48), anmant, vandq_u16(srn, vdupq_n_u16(63))), 4);
    const int16x8_t wanexp =
        vsubq_s16(vaddq_s16(bits, vreinterpretq_s16_u16(vandq_u16(vshrq_n_u16(srn, 6), vdupq_n_u16(15)))),
                  vdupq_n_s16(19));
    // Left by WANEXP >= 0, right by -WANEXP; bits past 15 are masked off.
    const int16x8_t magnitude = vreinterpretq_s16_u16(vandq_u16(vshlq_u16(wanmant, wanexp), vdupq_n_u16(0x7FFF)));
    const int16x8_t negative = vshrq_n_s16(veorq_s16(an, history), 15);
    const int16x8_t product = vsubq_s16(veorq_s16(magnitude, negative), negative);
    // SEZI from lanes 0..5, SEI from all eight.
    const int16x8_t zeros = vandq_s16(product, vcombine_s16(vdup_n_s16(-1), vcreate_s16(0x00000000FFFFFFFFull)));
    return {to16(vaddvq_s16(zeros)), to16(vaddvq_s16(product))};
}

}  // namespace

void adpcm_frame_neon(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm) {
    AdpcmState s = *state;
    // a[0], a[1], b[0..5] turned to b[0..5], a[0], a[1]; dq[0..5], sr[0], sr[1].
    const int16x8_t ab = vld1q_s16(s.a);
    int16x8_t coef = vextq_s16(ab, ab, 2);
    int16x8_t history = vld1q_s16(s.dq);
    for (int n = 0; n < 320; ++n) {
        const int code = (codes[n >> 1] >> (4 * (n & 1))) & 15;
        const CodeStep &step = kCodeSteps[code];
        const Reconstruction r = reconstruct(&s, step, code & 8, predict(coef, history));
        const std::int32_t keep = adapt_scalars(&s, step, r);
        // UPB on lanes 0..5: +-128 by the sign of DQ against each DQk's, none for DQ = 0.
        const int16x8_t signs = vshrq_n_s16(veorq_s16(history, vdupq_n_s16(std::int16_t(r.dq))), 15);
        const int16x8_t bStep = vdupq_n_s16(std::int16_t(128 & -std::int32_t((r.dq & 0x7FFF) != 0)));
        const int16x8_t b = vaddq_s16(vsubq_s16(coef, vshrq_n_s16(coef, 8)),
                                      vsubq_s16(veorq_s16(bStep, signs), signs));
        coef = vandq_s16(b, vdupq_n_s16(std::int16_t(keep)));
        coef = vsetq_lane_s16(s.a[1], vsetq_lane_s16(s.a[0], coef, 6), 7);
        history = vsetq_lane_s16(std::int16_t(float_dq(r.dq)), vextq_s16(vdupq_n_s16(0), history, 7), 0);
        history = vsetq_lane_s16(std::int16_t(float_sr(r.sr)), history, 6);
        pcm[2 * n] = static_cast<std::uint8_t>(r.sample & 0xFF);
        pcm[2 * n + 1] = static_cast<std::uint8_t>((r.sample >> 8) & 0xFF);
    }
    std::int16_t lanes[8];
    vst1q_s16(lanes, coef);
    for (int k = 0; k < 6; ++k) s.b[k] = lanes[k];
    vst1q_s16(s.dq, history);
    *state = s;
}

}  // namespace deco
