// The steps of G.721's decoder for one code word, written as selections
// rather than jumps (which way they go depends on the signal), shared by
// the library's C and SIMD frame decoders and by the tool's encoder, which
// runs them to follow the decoder code word for code word. Internal
// linkage: each file that includes this compiles its own copy with its own
// instruction set.
#pragma once
#include <bit>
#include <cstdint>

#include "format/g721_state.h"

namespace deco {
namespace {

inline std::int32_t to16(std::int32_t v) { return static_cast<std::int16_t>(v); }
inline std::int32_t clamp(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v < low ? low : (v > high ? high : v);
}
// a when c holds, else b, by masks (a compiler may turn a ?: into a jump).
inline std::int32_t select(bool c, std::int32_t a, std::int32_t b) { return b ^ ((a ^ b) & -std::int32_t(c)); }
// The number of significant bits of v >= 0; v * 2 + 1 is never 0, which
// spares the processor's bit scan its zero case.
inline std::int32_t bit_width(std::int32_t v) {
    return std::int32_t(std::bit_width(std::uint32_t(v) << 1 | 1u)) - 1;
}

// Per code word: reconstruction level (log2 of the normalised difference x
// 128), scale factor multiplier W(I) x 512 and speed control input F(I) x 512.
struct CodeStep {
    std::int16_t level;
    std::int32_t scale;
    std::int16_t speed;
};
constexpr CodeStep kCodeSteps[16] = {
    {-2048, -384, 0},   {4, 576, 0},        {135, 1312, 0},    {213, 2048, 512},
    {273, 3584, 512},   {323, 6336, 512},   {373, 11360, 1536}, {425, 35904, 3584},
    {425, 35904, 3584}, {373, 11360, 1536}, {323, 6336, 512},  {273, 3584, 512},
    {213, 2048, 512},   {135, 1312, 0},     {4, 576, 0},       {-2048, -384, 0}};

// The floating format of a magnitude 0..0x7FFF: (exponent << 6) + the six
// leading bits; 0 gives the mantissa 32 (+0).
inline std::int32_t float_magnitude(std::int32_t mag) {
    const std::int32_t exponent = bit_width(mag);
    return (exponent << 6) + (((mag << 6) >> exponent) | (std::int32_t(mag == 0) << 5));
}

struct Prediction {
    std::int32_t sezi;  // zero predictor, 16 bits
    std::int32_t sei;   // zero and pole predictors, 16 bits
};

// What follows one code word: the quantised difference DQ (sign in bit 15),
// the reconstructed signal SR, DQ + SEZ, the step size and the sample.
struct Reconstruction {
    std::int32_t y;
    std::int32_t dq;
    std::int32_t sr;
    std::int32_t dqsez;
    std::int16_t sample;
};

// MIX, LIMA: the step size; AL = min(AP / 4, 64) blends the slow and the
// fast scale factor.
inline std::int32_t step_size(const AdpcmState *s) {
    const std::int32_t slow = s->yl >> 6;
    const std::int32_t dif = s->yu - slow;
    const std::int32_t al = s->ap >> 2 < 64 ? s->ap >> 2 : 64;
    return to16(slow + ((dif * al + (dif < 0 ? 63 : 0)) >> 6));
}

inline Reconstruction reconstruct(const AdpcmState *s, const CodeStep &step, bool negative, Prediction p) {
    const std::int32_t sez = p.sezi >> 1;
    const std::int32_t se = p.sei >> 1;
    const std::int32_t y = step_size(s);

    // RECONST, ADDA, ANTILOG, ADDB, ADDC.
    const std::int32_t dql = to16(step.level + (y >> 2));
    // A negative DQL gives 0; its exponent bits may then ask for a shift of -1.
    const std::int32_t shift = (14 - ((dql >> 7) & 15)) & 31;
    const std::int32_t magnitude = ((((128 + (dql & 127)) << 7) >> shift)) & ~(dql >> 31);
    const std::int32_t sign = -std::int32_t(negative);
    const std::int32_t sr = to16(se + ((magnitude ^ sign) - sign));
    // Saturated rather than wrapped: a wrapped sample is a full-scale click.
    return {y, magnitude | (sign & 0x8000), sr, to16(sr - se + sez),
            static_cast<std::int16_t>(clamp(sr * 4, -32768, 32767))};
}

// The adaptations after a code word that do not touch the zero predictor's
// coefficients or the history: the scale factors, the pole coefficients,
// tone and transition detection and the speed control. Returns 0 after a transition
// (the zero predictor's coefficients are then cleared too), else -1.
inline std::int32_t adapt_scalars(AdpcmState *s, const CodeStep &step, const Reconstruction &r) {
    const std::int32_t y = r.y;
    const std::int32_t pk0 = std::int32_t(std::uint32_t(r.dqsez) >> 31);
    const std::int32_t mag = r.dq & 0x7FFF;

    // TRANS: a large difference while a tone was detected is a transition.
    const std::int32_t ylExp = s->yl >> 15;
    const std::int32_t ylFrac = (s->yl >> 10) & 31;
    const std::int32_t thr = select(ylExp > 9, 31 << 10, to16((32 + ylFrac) << ylExp));
    const std::int32_t dqthr = (thr + (thr >> 1)) >> 1;
    const std::int32_t keep = std::int32_t((s->td == 1) & (mag > dqthr)) - 1;

    // FUNCTW, FILTD, LIMB, FILTE.
    const std::int32_t yu = clamp(to16(y + ((step.scale - y) >> 5)), 544, 5120);
    s->yu = static_cast<std::int16_t>(yu);
    s->yl = s->yl + yu + ((-s->yl) >> 6);

    // UPA2, LIMC: the pole coefficients move only for a non-zero DQ + SEZ.
    const std::int32_t moves = r.dqsez != 0;
    const std::int32_t a1 = s->a[0];
    const std::int32_t a2 = s->a[1];
    const std::int32_t pks1 = pk0 ^ s->pk[0];
    const std::int32_t a2Decayed = a2 - (a2 >> 7);
    const std::int32_t fa1 = (a1 ^ (pks1 - 1)) - (pks1 - 1);  // -A1 when the signs agree
    const std::int32_t a2Step = clamp(fa1 >> 5, -256, 255) + 128 - ((pk0 ^ s->pk[1]) << 8);
    const std::int32_t a2p = select(moves, clamp(a2Decayed + a2Step, -12288, 12288), a2Decayed) & keep;
    s->a[1] = static_cast<std::int16_t>(a2p);

    // UPA1, LIMD.
    const std::int32_t a1Limit = 15360 - a2p;
    const std::int32_t a1p = a1 - (a1 >> 8) + ((192 - 384 * pks1) & -moves);
    s->a[0] = static_cast<std::int16_t>(clamp(a1p, -a1Limit, a1Limit) & keep);
    s->pk[1] = s->pk[0];
    s->pk[0] = static_cast<std::int16_t>(pk0);

    // TONE (a2p is 0 after a transition).
    const std::int32_t td = a2p < -11776;
    s->td = static_cast<std::int8_t>(td);

    // FILTA, FILTB, TRIGA, SUBTC, FILTC.
    const std::int32_t dms = to16(s->dms + ((step.speed - s->dms) >> 5));
    const std::int32_t dml = to16(s->dml + ((4 * step.speed - s->dml) >> 7));
    s->dms = static_cast<std::int16_t>(dms);
    s->dml = static_cast<std::int16_t>(dml);
    const std::int32_t spread = 4 * dms - dml;
    const bool fast = (y < 1536) | td | ((spread < 0 ? -spread : spread) >= (dml >> 3));
    const std::int32_t ap = s->ap;
    s->ap = static_cast<std::int16_t>(select(keep, ap + (select(fast, 512 - ap, -ap) >> 4), 256));
    return keep;
}

// FLOAT A of DQ and FLOAT B of SR: a negative value is the positive format
// minus 1024; SR = -32768 reads as -0.
inline std::int32_t float_dq(std::int32_t dq) { return float_magnitude(dq & 0x7FFF) - ((dq & 0x8000) >> 5); }
inline std::int32_t float_sr(std::int32_t sr) {
    const std::int32_t sign = sr >> 31;
    return float_magnitude(((sr ^ sign) - sign) & 0x7FFF) - (sign & 1024);
}

// The plain C form of the predictors and the history.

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

// One code word, decoded. Inlined into the frame loop although other
// callers use it too: the call alone costs a frame a quarter of its speed.
[[gnu::always_inline]] inline std::int16_t g721_step(int code, AdpcmState *s) {
    const CodeStep &codeStep = kCodeSteps[code & 15];
    const Reconstruction r = reconstruct(s, codeStep, code & 8, predict(s));
    adapt_history(s, r, adapt_scalars(s, codeStep, r));
    return r.sample;
}

}  // namespace
}  // namespace deco
