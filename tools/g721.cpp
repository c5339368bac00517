#include "g721.h"

#include "format/g721_steps.h"

namespace dtool {

namespace {

// Decision levels of the 4-bit quantiser, log2 domain x 128.
constexpr int kDecision[7] = {-124, 80, 178, 246, 300, 349, 400};

// The number of powers of two 1, 2, .., 16384 that are <= v, for v >= 0.
int nbits(int v) {
    int n = 0;
    while (n < 15 && (1 << n) <= v) ++n;
    return n;
}

// The decoder's steps from the code word on, given the prediction.
std::int16_t follow_decoder(G721State &s, deco::Prediction p, int code) {
    const deco::CodeStep &step = deco::kCodeSteps[code];
    const deco::Reconstruction r = deco::reconstruct(&s, step, code & 8, p);
    deco::adapt_history(&s, r, deco::adapt_scalars(&s, step, r));
    return r.sample;
}

}  // namespace

G721State g721_reset_state() { return deco::kAdpcmInitialState; }

std::int16_t g721_decode(G721State &s, int code) { return deco::g721_step(code & 15, &s); }

int g721_encode(G721State &s, std::int16_t sample, std::int16_t *decoded) {
    const deco::Prediction p = deco::predict(&s);
    const int se = p.sei >> 1;
    const int y = deco::step_size(&s);
    const int d = deco::to16((sample >> 2) - se);
    const int dqm = d < 0 ? -d : d;
    const int exp = nbits(dqm >> 1);
    const int dl = (exp << 7) + (((dqm << 7) >> exp) & 127);
    const int dln = dl - (y >> 2);
    int i = 0;
    while (i < 7 && dln >= kDecision[i]) ++i;
    // Sign and magnitude with the negative codes as ones' complement; a
    // positive zero is sent as 15, as G.721 (1988) does.
    const int code = d < 0 ? 15 - i : (i == 0 ? 15 : i);
    const std::int16_t out = follow_decoder(s, p, code);
    if (decoded) *decoded = out;
    return code;
}

void g721_encode_frame(G721State &s, const std::int16_t *samples, std::uint8_t *frame,
                       std::int16_t *decoded) {
    for (int i = 0; i < 160; ++i) {
        const int low = g721_encode(s, samples[2 * i], decoded ? &decoded[2 * i] : nullptr);
        const int high = g721_encode(s, samples[2 * i + 1], decoded ? &decoded[2 * i + 1] : nullptr);
        frame[i] = static_cast<std::uint8_t>(low | (high << 4));
    }
}

}  // namespace dtool
