// The SSE2 G.721 frame decoder: the eight FMULTs side by side, the zero
// predictor's coefficients and the history kept in two registers.
#include <emmintrin.h>

#include <cstddef>

#include "dsp/adpcm_kernels.h"
#include "format/g721_steps.h"

namespace deco {

namespace {

static_assert(offsetof(AdpcmState, b) == offsetof(AdpcmState, a) + 4, "a and b side by side");
static_assert(offsetof(AdpcmState, sr) == offsetof(AdpcmState, dq) + 12, "dq and sr side by side");

// coef: B1..B6, A1, A2; history: DQ1..DQ6, SR1, SR2 (16-bit lanes).
inline Prediction predict(__m128i coef, __m128i history) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i an = _mm_srai_epi16(coef, 2);
    const __m128i anSign = _mm_srai_epi16(an, 15);
    const __m128i anmag = _mm_and_si128(_mm_sub_epi16(_mm_xor_si128(an, anSign), anSign), _mm_set1_epi16(0x1FFF));
    // 2 x ANMAG (1 for 0) as a float: its exponent is ANEXP + 127, the top
    // five bits of its fraction are ANMANT's below the leading one.
    const __m128i twice = _mm_max_epi16(_mm_slli_epi16(anmag, 1), _mm_set1_epi16(1));
    const __m128i low = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(_mm_unpacklo_epi16(twice, zero))), 18);
    const __m128i high = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(_mm_unpackhi_epi16(twice, zero))), 18);
    const __m128i packed = _mm_packs_epi32(low, high);  // (ANEXP + 127) x 32 + ANMANT - 32
    const __m128i anmant = _mm_or_si128(_mm_and_si128(packed, _mm_set1_epi16(31)), _mm_set1_epi16(32));
    const __m128i wanmant = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(anmant, _mm_and_si128(history, _mm_set1_epi16(63))), _mm_set1_epi16(48)), 4);
    // WANEXP + 127: WANMANT x 2^WANEXP is then exact as a float product,
    // and truncating it gives both shift directions.
    const __m128i biased = _mm_sub_epi16(
        _mm_add_epi16(_mm_srli_epi16(packed, 5), _mm_and_si128(_mm_srli_epi16(history, 6), _mm_set1_epi16(15))),
        _mm_set1_epi16(19));
    const __m128i negative = _mm_srai_epi16(_mm_xor_si128(an, history), 15);
    __m128i product[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i m = half ? _mm_unpackhi_epi16(wanmant, zero) : _mm_unpacklo_epi16(wanmant, zero);
        const __m128i e = half ? _mm_unpackhi_epi16(biased, zero) : _mm_unpacklo_epi16(biased, zero);
        const __m128i n = half ? _mm_unpackhi_epi16(negative, negative) : _mm_unpacklo_epi16(negative, negative);
        const __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(m), _mm_castsi128_ps(_mm_slli_epi32(e, 23)));
        const __m128i magnitude = _mm_and_si128(_mm_cvttps_epi32(scaled), _mm_set1_epi32(0x7FFF));
        product[half] = _mm_sub_epi32(_mm_xor_si128(magnitude, n), n);
    }
    // SEZI: lanes 0..3 of the first half and 0..1 of the second; the poles: 2..3 of the second.
    __m128i z = _mm_add_epi32(product[0], _mm_unpacklo_epi64(product[1], zero));
    z = _mm_add_epi32(z, _mm_shuffle_epi32(z, _MM_SHUFFLE(1, 0, 3, 2)));
    z = _mm_add_epi32(z, _mm_shuffle_epi32(z, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i poles = _mm_add_epi32(product[1], _mm_shuffle_epi32(product[1], _MM_SHUFFLE(2, 3, 0, 1)));
    const std::int32_t sezi = to16(_mm_cvtsi128_si32(z));
    return {sezi, to16(sezi + _mm_cvtsi128_si32(_mm_unpackhi_epi64(poles, poles)))};
}

}  // namespace

void adpcm_frame_sse2(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm) {
    AdpcmState s = *state;
    // a[0], a[1], b[0..5] turned to b[0..5], a[0], a[1]; dq[0..5], sr[0], sr[1].
    __m128i coef =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s.a)), _MM_SHUFFLE(0, 3, 2, 1));
    __m128i history = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.dq));
    for (int n = 0; n < 320; ++n) {
        const int code = (codes[n >> 1] >> (4 * (n & 1))) & 15;
        const CodeStep &step = kCodeSteps[code];
        const Reconstruction r = reconstruct(&s, step, code & 8, predict(coef, history));
        const std::int32_t keep = adapt_scalars(&s, step, r);
        // UPB on lanes 0..5: +-128 by the sign of DQ against each DQk's, none for DQ = 0.
        const __m128i signs = _mm_srai_epi16(_mm_xor_si128(history, _mm_set1_epi16(std::int16_t(r.dq))), 15);
        const __m128i bStep = _mm_set1_epi16(std::int16_t(128 & -std::int32_t((r.dq & 0x7FFF) != 0)));
        const __m128i b = _mm_add_epi16(_mm_sub_epi16(coef, _mm_srai_epi16(coef, 8)),
                                        _mm_sub_epi16(_mm_xor_si128(bStep, signs), signs));
        coef = _mm_and_si128(b, _mm_set1_epi16(std::int16_t(keep)));
        coef = _mm_insert_epi16(_mm_insert_epi16(coef, s.a[0], 6), s.a[1], 7);
        history = _mm_insert_epi16(_mm_insert_epi16(_mm_slli_si128(history, 2), float_dq(r.dq), 0),
                                   float_sr(r.sr), 6);
        pcm[2 * n] = static_cast<std::uint8_t>(r.sample & 0xFF);
        pcm[2 * n + 1] = static_cast<std::uint8_t>((r.sample >> 8) & 0xFF);
    }
    std::int16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), coef);
    for (int k = 0; k < 6; ++k) s.b[k] = lanes[k];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), history);
    for (int k = 0; k < 6; ++k) s.dq[k] = lanes[k];
    s.sr[0] = lanes[6];
    s.sr[1] = lanes[7];
    *state = s;
}

}  // namespace deco
