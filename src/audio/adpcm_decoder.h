// The library's single G.721 32 kbit/s ADPCM decoder.
#pragma once
#include <cstdint>

namespace deco {

struct AdpcmState {
    std::int32_t yl;
    std::int16_t yu;
    std::int16_t dms;
    std::int16_t dml;
    std::int16_t ap;
    std::int16_t a[2];
    std::int16_t b[6];
    std::int16_t pk[2];
    std::int16_t dq[6];
    std::int16_t sr[2];
    std::int8_t td;
};

extern AdpcmState g_adpcmState;

void adpcm_reset();
// Decodes 160 bytes (320 code words, low nibble first) into 320 samples.
int adpcm_decode_frame(const std::uint8_t *src, std::uint8_t *dst);
// One code word 0..15; returns the sample and updates the state.
std::int16_t adpcm_decode_code(int code, AdpcmState *state);

}  // namespace deco
