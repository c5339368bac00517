// The decoder's arithmetic as it stood before the frame kernels: branches
// where the Recommendation has them, one FMULT after another. The kernels
// must give the same samples and states.
#include "support/g721_present.h"

#include <bit>

namespace deco_test {

using deco::AdpcmState;

namespace {

constexpr std::int16_t kFloatPlusZero = 32;
constexpr std::int16_t kFloatMinusZero = -992;  // 0xFC20

// Reconstruction levels: log2 of the normalised difference x 128.
constexpr std::int16_t kReconstLevel[16] = {-2048, 4,   135, 213, 273, 323, 373, 425,
                                            425,   373, 323, 273, 213, 135, 4,   -2048};
// Scale factor multiplier W(I) x 16.
constexpr std::int16_t kScaleMultiplier[16] = {-12,  18,  41,  64,  112, 198, 355, 1122,
                                               1122, 355, 198, 112, 64,  41,  18,  -12};
// Speed control input F(I) x 512.
constexpr std::int16_t kSpeedInput[16] = {0,    0,    0,   512, 512, 512, 1536, 3584,
                                          3584, 1536, 512, 512, 512, 0,   0,    0};

inline std::int16_t to16(std::int32_t v) { return static_cast<std::int16_t>(v); }

// Number of the powers of two 1, 2, .., 16384 that are <= v, for v >= 0.
inline int bit_count(std::int32_t v) {
    const int bits = std::bit_width(static_cast<std::uint32_t>(v));
    return bits < 15 ? bits : 15;
}

// FMULT: coefficient an (already >> 2) times a floating-format value.
// Written without branches on the data: this runs eight times per sample.
inline std::int32_t fmult(std::int32_t an, std::int32_t srn) {
    const std::int32_t anmag = an > 0 ? an : (-an) & 0x1FFF;
    const std::int32_t bits = bit_count(anmag);
    // (anmag << 6) >> bits is anmag >> (bits - 6) or anmag << (6 - bits).
    const std::int32_t anmant = anmag == 0 ? 32 : (anmag << 6) >> bits;
    const std::int32_t wanexp = bits - 6 + ((srn >> 6) & 15) - 13;  // -19 .. 9
    const std::int32_t wanmant = (anmant * (srn & 63) + 48) >> 4;
    // One shift covers both directions: left by wanexp >= 0, right by -wanexp.
    const auto r = static_cast<std::int32_t>(
        ((static_cast<std::uint64_t>(wanmant) << 19) >> (19 - wanexp)) & 0x7FFF);
    const std::int32_t negative = (an ^ srn) >> 31;  // 0 or -1
    return (r ^ negative) - negative;
}

// FLOAT A / FLOAT B for a non-zero magnitude.
inline std::int16_t to_float(std::int32_t mag, bool negative) {
    const int exponent = bit_count(mag);
    const std::int32_t value = (exponent << 6) + ((mag << 6) >> exponent);
    return to16(negative ? value - 1024 : value);
}

void adpcm_update(AdpcmState *s, std::int32_t y, std::int32_t wi, std::int32_t fi,
                  std::int32_t dq, std::int32_t sr, std::int32_t dqsez) {
    const std::int32_t pk0 = dqsez < 0 ? 1 : 0;
    const std::int32_t mag = dq & 0x7FFF;

    // TRANS: a large difference while a tone was detected is a transition.
    const std::int32_t ylExp = s->yl >> 15;
    const std::int32_t ylFrac = (s->yl >> 10) & 31;
    const std::int32_t thr = ylExp > 9 ? 31 << 10 : to16((32 + ylFrac) << ylExp);
    const std::int32_t dqthr = (thr + (thr >> 1)) >> 1;
    const bool transition = s->td == 1 && mag > dqthr;

    // FUNCTW, FILTD, LIMB, then FILTE with the new YU.
    std::int32_t yu = to16(y + ((wi - y) >> 5));
    if (yu < 544) yu = 544;
    if (yu > 5120) yu = 5120;
    s->yu = to16(yu);
    s->yl = s->yl + yu + ((-s->yl) >> 6);

    std::int32_t a2p = 0;
    if (transition) {
        s->a[0] = s->a[1] = 0;
        for (std::int16_t &b : s->b) b = 0;
    } else {
        const std::int32_t a1 = s->a[0];
        const std::int32_t a2 = s->a[1];
        const std::int32_t pks1 = pk0 ^ s->pk[0];
        a2p = a2 - (a2 >> 7);
        if (dqsez != 0) {
            // UPA2 and LIMC.
            const std::int32_t fa1 = pks1 ? a1 : -a1;
            if (fa1 < -8191)
                a2p -= 256;
            else if (fa1 > 8191)
                a2p += 255;
            else
                a2p += fa1 >> 5;
            if (pk0 != s->pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 128;
            } else {
                if (a2p <= -12416)
                    a2p = -12288;
                else if (a2p >= 12160)
                    a2p = 12288;
                else
                    a2p += 128;
            }
        }
        s->a[1] = to16(a2p);

        // UPA1 and LIMD.
        std::int32_t a1p = a1 - (a1 >> 8);
        if (dqsez != 0) a1p += pks1 == 0 ? 192 : -192;
        const std::int32_t a1Limit = 15360 - a2p;
        if (a1p < -a1Limit) a1p = -a1Limit;
        if (a1p > a1Limit) a1p = a1Limit;
        s->a[0] = to16(a1p);

        // UPB: the sign comparison works on both formats, bit 15 being the sign.
        for (int i = 0; i < 6; ++i) {
            std::int32_t b = s->b[i];
            b -= b >> 8;
            if (mag != 0) b += ((dq ^ s->dq[i]) & 0x8000) == 0 ? 128 : -128;
            s->b[i] = to16(b);
        }
    }

    // FLOAT A into DQ1, after shifting the history.
    for (int i = 5; i > 0; --i) s->dq[i] = s->dq[i - 1];
    const bool dqNegative = (dq & 0x8000) != 0;
    if (mag == 0)
        s->dq[0] = dqNegative ? kFloatMinusZero : kFloatPlusZero;
    else
        s->dq[0] = to_float(mag, dqNegative);

    // FLOAT B into SR1.
    s->sr[1] = s->sr[0];
    if (sr == 0)
        s->sr[0] = kFloatPlusZero;
    else if (sr > 0)
        s->sr[0] = to_float(sr, false);
    else if (sr > -32768)
        s->sr[0] = to_float(-sr, true);
    else
        s->sr[0] = kFloatMinusZero;

    s->pk[1] = s->pk[0];
    s->pk[0] = to16(pk0);

    // TONE.
    s->td = (!transition && a2p < -11776) ? 1 : 0;

    // FILTA, FILTB.
    const std::int32_t dms = to16(s->dms + ((fi - s->dms) >> 5));
    const std::int32_t dml = to16(s->dml + ((4 * fi - s->dml) >> 7));
    s->dms = to16(dms);
    s->dml = to16(dml);

    // TRIGA, SUBTC, FILTC.
    std::int32_t ap = s->ap;
    if (transition) {
        ap = 256;
    } else {
        std::int32_t spread = 4 * dms - dml;
        if (spread < 0) spread = -spread;
        if (y < 1536 || s->td == 1 || spread >= (dml >> 3))
            ap += (512 - ap) >> 4;
        else
            ap += (-ap) >> 4;
    }
    s->ap = to16(ap);
}

}  // namespace

std::int16_t present_decode_code(int code, AdpcmState *s) {
    const int i = code & 15;

    // FMULT, ACCUM: zero and pole predictors.
    std::int32_t sezi = 0;
    for (int k = 0; k < 6; ++k) sezi += fmult(s->b[k] >> 2, s->dq[k]);
    sezi = to16(sezi);
    const std::int32_t sez = sezi >> 1;
    const std::int32_t sei =
        to16(sezi + fmult(s->a[1] >> 2, s->sr[1]) + fmult(s->a[0] >> 2, s->sr[0]));
    const std::int32_t se = sei >> 1;

    // MIX, LIMA: step size between the fast and the slow scale factor.
    std::int32_t y;
    if (s->ap >= 256) {
        y = s->yu;
    } else {
        const std::int32_t slow = s->yl >> 6;
        const std::int32_t dif = s->yu - slow;
        const std::int32_t al = s->ap >> 2;
        if (dif > 0)
            y = to16(slow + ((dif * al) >> 6));
        else if (dif < 0)
            y = to16(slow + ((dif * al + 63) >> 6));
        else
            y = slow;
    }

    // RECONST, ADDA, ANTILOG: sign-magnitude quantised difference.
    const std::int32_t dql = to16(kReconstLevel[i] + (y >> 2));
    std::int32_t magnitude = 0;
    if (dql >= 0) {
        const std::int32_t dex = (dql >> 7) & 15;
        const std::int32_t dqt = 128 + (dql & 127);
        magnitude = (dqt << 7) >> (14 - dex);
    }
    const std::int32_t dq = (i & 8) ? magnitude | 0x8000 : magnitude;

    // ADDB, ADDC.
    const std::int32_t sr = to16((dq & 0x8000) ? se - (dq & 0x3FFF) : se + dq);
    const std::int32_t dqsez = to16(sr - se + sez);

    adpcm_update(s, y, kScaleMultiplier[i] * 32, kSpeedInput[i], to16(dq), sr, dqsez);

    // Saturated rather than wrapped: a wrapped sample is a full-scale click.
    std::int32_t sample = sr * 4;
    if (sample > 32767) sample = 32767;
    if (sample < -32768) sample = -32768;
    return to16(sample);
}

}  // namespace deco_test
