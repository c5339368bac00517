#include "g721.h"

#include <algorithm>

namespace dtool {

namespace {

constexpr std::int16_t kLevel[16] = {-2048, 4, 135, 213, 273, 323, 373, 425,
                                     425, 373, 323, 273, 213, 135, 4, -2048};
constexpr std::int16_t kFunctW[16] = {-12, 18, 41, 64, 112, 198, 355, 1122,
                                      1122, 355, 198, 112, 64, 41, 18, -12};
constexpr std::int16_t kFunctF[16] = {0, 0, 0, 512, 512, 512, 1536, 3584,
                                      3584, 1536, 512, 512, 512, 0, 0, 0};
// Decision levels of the 4-bit quantiser, log2 domain x 128.
constexpr int kDecision[7] = {-124, 80, 178, 246, 300, 349, 400};

inline std::int16_t s16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

int nbits(int v) {
    int n = 0;
    while (n < 15 && (1 << n) <= v) ++n;
    return n;
}

int fmult(int an, int srn) {
    int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    int anexp = nbits(anmag) - 6;
    int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
    int wanexp = anexp + ((srn >> 6) & 15) - 13;
    int wanmant = (anmant * (srn & 63) + 48) >> 4;
    int r = wanexp >= 0 ? (wanmant << wanexp) & 0x7FFF : wanmant >> -wanexp;
    return ((an ^ srn) < 0) ? -r : r;
}

struct Prediction {
    int sez, se, y;
};

Prediction predict(const G721State &s) {
    int sezi = 0;
    for (int i = 0; i < 6; ++i) sezi += fmult(s.b[i] >> 2, s.dq[i]);
    sezi = s16(sezi);
    int sei = s16(sezi + fmult(s.a[1] >> 2, s.sr[1]) + fmult(s.a[0] >> 2, s.sr[0]));
    Prediction p;
    p.sez = sezi >> 1;
    p.se = sei >> 1;
    if (s.ap >= 256) {
        p.y = s.yu;
    } else {
        int l = s.yl >> 6;
        int dif = s.yu - l;
        int al = s.ap >> 2;
        if (dif > 0) p.y = s16(l + ((dif * al) >> 6));
        else if (dif < 0) p.y = s16(l + ((dif * al + 63) >> 6));
        else p.y = l;
    }
    return p;
}

int float_of(int mag, bool negative) {
    if (mag == 0) return negative ? s16(0xFC20) : 32;
    int x = nbits(mag);
    int v = (x << 6) + ((mag << 6) >> x);
    return negative ? v - 1024 : v;
}

void update(G721State &s, int y, int wi, int fi, int dq, int sr, int dqsez) {
    int pk0 = dqsez < 0 ? 1 : 0;
    int mag = dq & 0x7FFF;
    int e = s.yl >> 15, f = (s.yl >> 10) & 31;
    int thr = e > 9 ? 31 << 10 : s16((32 + f) << e);
    int dqthr = (thr + (thr >> 1)) >> 1;
    int tr = (s.td == 1 && mag > dqthr) ? 1 : 0;
    int yu = s16(y + ((wi - y) >> 5));
    yu = std::clamp(yu, 544, 5120);
    s.yu = static_cast<std::int16_t>(yu);
    s.yl = s.yl + yu + ((-s.yl) >> 6);
    int a2p = 0;
    if (tr) {
        s.a[0] = s.a[1] = 0;
        for (auto &b : s.b) b = 0;
    } else {
        int pks1 = pk0 ^ s.pk[0];
        a2p = s.a[1] - (s.a[1] >> 7);
        if (dqsez != 0) {
            int fa1 = pks1 ? s.a[0] : -s.a[0];
            if (fa1 < -8191) a2p -= 256;
            else if (fa1 > 8191) a2p += 255;
            else a2p += fa1 >> 5;
            if (pk0 ^ s.pk[1]) {
                a2p = a2p <= -12160 ? -12288 : a2p >= 12416 ? 12288 : a2p - 128;
            } else {
                a2p = a2p <= -12416 ? -12288 : a2p >= 12160 ? 12288 : a2p + 128;
            }
        }
        s.a[1] = s16(a2p);
        int a1 = s.a[0] - (s.a[0] >> 8);
        if (dqsez != 0) a1 += pks1 ? -192 : 192;
        int l1 = 15360 - a2p;
        a1 = std::clamp(a1, -l1, l1);
        s.a[0] = s16(a1);
        for (int i = 0; i < 6; ++i) {
            int b = s.b[i] - (s.b[i] >> 8);
            if (mag != 0) b += ((s16(dq) ^ s.dq[i]) >= 0) ? 128 : -128;
            s.b[i] = s16(b);
        }
    }
    for (int i = 5; i > 0; --i) s.dq[i] = s.dq[i - 1];
    s.dq[0] = s16(float_of(mag, (dq & 0x8000) != 0));
    s.sr[1] = s.sr[0];
    if (sr == -32768) s.sr[0] = s16(0xFC20);
    else s.sr[0] = s16(sr < 0 ? float_of(-sr, true) : float_of(sr, false));
    s.pk[1] = s.pk[0];
    s.pk[0] = static_cast<std::int16_t>(pk0);
    s.td = tr ? 0 : (a2p < -11776 ? 1 : 0);
    s.dms = s16(s.dms + ((fi - s.dms) >> 5));
    s.dml = s16(s.dml + ((4 * fi - s.dml) >> 7));
    if (tr) {
        s.ap = 256;
    } else {
        int diff = 4 * s.dms - s.dml;
        if (diff < 0) diff = -diff;
        if (y < 1536 || s.td == 1 || diff >= (s.dml >> 3)) s.ap = s16(s.ap + ((512 - s.ap) >> 4));
        else s.ap = s16(s.ap + ((-s.ap) >> 4));
    }
}

// The decoder's steps from the code word on, given the prediction.
std::int16_t reconstruct(G721State &s, const Prediction &p, int code) {
    int dql = s16(kLevel[code] + (p.y >> 2));
    int magnitude = 0;
    if (dql >= 0) {
        int dex = (dql >> 7) & 15;
        int dqt = 128 + (dql & 127);
        magnitude = (dqt << 7) >> (14 - dex);
    }
    int dq = (code & 8) ? (magnitude | 0x8000) : magnitude;
    int sr = (dq & 0x8000) ? s16(p.se - (dq & 0x3FFF)) : s16(p.se + dq);
    int dqsez = s16(sr - p.se + p.sez);
    update(s, p.y, kFunctW[code] * 32, kFunctF[code], dq, sr, dqsez);
    return static_cast<std::int16_t>(std::clamp(sr * 4, -32768, 32767));
}

}  // namespace

G721State g721_reset_state() {
    G721State s{};
    s.yl = 34816;
    s.yu = 544;
    for (auto &d : s.dq) d = 32;
    s.sr[0] = s.sr[1] = 32;
    return s;
}

std::int16_t g721_decode(G721State &s, int code) { return reconstruct(s, predict(s), code & 15); }

int g721_encode(G721State &s, std::int16_t sample, std::int16_t *decoded) {
    Prediction p = predict(s);
    int d = s16((sample >> 2) - p.se);
    int dqm = d < 0 ? -d : d;
    int exp = nbits(dqm >> 1);
    int dl = (exp << 7) + (((dqm << 7) >> exp) & 127);
    int dln = dl - (p.y >> 2);
    int i = 0;
    while (i < 7 && dln >= kDecision[i]) ++i;
    // Sign and magnitude with the negative codes as ones' complement; a
    // positive zero is sent as 15, as G.721 (1988) does.
    int code = d < 0 ? 15 - i : (i == 0 ? 15 : i);
    std::int16_t out = reconstruct(s, p, code);
    if (decoded) *decoded = out;
    return code;
}

void g721_encode_frame(G721State &s, const std::int16_t *samples, std::uint8_t *frame,
                       std::int16_t *decoded) {
    for (int i = 0; i < 160; ++i) {
        int low = g721_encode(s, samples[2 * i], decoded ? &decoded[2 * i] : nullptr);
        int high = g721_encode(s, samples[2 * i + 1], decoded ? &decoded[2 * i + 1] : nullptr);
        frame[i] = static_cast<std::uint8_t>(low | (high << 4));
    }
}

}  // namespace dtool
