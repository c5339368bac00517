// The C reference of the G.721 frame decoder: eight FMULTs one by one.
#include "dsp/adpcm_kernels.h"
#include "dsp/adpcm_steps.h"

namespace deco {

namespace {

// FMULT of one coefficient (already >> 2) with one floating-format value.
inline std::int32_t fmult(std::int32_t an, std::int32_t srn) {
    const std::int32_t anmag = (an < 0 ? -an : an) & 0x1FFF;
    const std::int32_t bits = bit_width(anmag);
    const std::int32_t anmant = ((anmag << 6) >> bits) | (std::int32_t(anmag == 0) << 5);
    const std::int32_t wanexp = bits + ((srn >> 6) & 15) - 19;  // -19 .. 9
    const std::int32_t wanmant = (anmant * (srn & 63) + 48) >> 4;
    // One shift covers both directions: left by wanexp >= 0, right by -wanexp.
    const auto r = static_cast<std::int32_t>(
        ((static_cast<std::uint64_t>(wanmant) << 19) >> (19 - wanexp)) & 0x7FFF);
    const std::int32_t negative = (an ^ srn) >> 31;  // 0 or -1
    return (r ^ negative) - negative;
}

// FMULT, ACCUM: the zero predictor and both predictors together.
inline Prediction predict(const AdpcmState *s) {
    std::int32_t sezi = 0;
    for (int k = 0; k < 6; ++k) sezi += fmult(s->b[k] >> 2, s->dq[k]);
    sezi = to16(sezi);
    return {sezi, to16(sezi + fmult(s->a[1] >> 2, s->sr[1]) + fmult(s->a[0] >> 2, s->sr[0]))};
}

// UPB, then the new DQ and SR into the history.
inline void adapt_history(AdpcmState *s, const Reconstruction &r, std::int32_t keep) {
    // The sign comparison works on both formats, bit 15 being the sign.
    const std::int32_t bStep = 128 & -std::int32_t((r.dq & 0x7FFF) != 0);
    for (int k = 0; k < 6; ++k) {
        const std::int32_t b = s->b[k];
        const std::int32_t step = ((r.dq ^ s->dq[k]) & 0x8000) ? -bStep : bStep;
        s->b[k] = static_cast<std::int16_t>((b - (b >> 8) + step) & keep);
    }
    for (int k = 5; k > 0; --k) s->dq[k] = s->dq[k - 1];
    s->dq[0] = static_cast<std::int16_t>(float_dq(r.dq));
    s->sr[1] = s->sr[0];
    s->sr[0] = static_cast<std::int16_t>(float_sr(r.sr));
}

// Inlined into the frame loop although adpcm_step_c calls it too: the call
// alone costs the frame a quarter of its speed.
[[gnu::always_inline]] inline std::int16_t step(int code, AdpcmState *s) {
    const CodeStep &codeStep = kCodeSteps[code & 15];
    const Reconstruction r = reconstruct(s, codeStep, code & 8, predict(s));
    adapt_history(s, r, adapt_scalars(s, codeStep, r));
    return r.sample;
}

}  // namespace

std::int16_t adpcm_step_c(int code, AdpcmState *state) { return step(code, state); }

void adpcm_frame_c(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm) {
    AdpcmState s = *state;
    for (int n = 0; n < 320; ++n) {
        const std::int16_t sample = step((codes[n >> 1] >> (4 * (n & 1))) & 15, &s);
        pcm[2 * n] = static_cast<std::uint8_t>(sample & 0xFF);
        pcm[2 * n + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
    }
    *state = s;
}

}  // namespace deco
