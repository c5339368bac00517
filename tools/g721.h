// G.721 32 kbit/s ADPCM for the import path: an encoder that runs the
// library's own decoder steps (shared through src/format), so its state
// follows the library's decoder code word for code word.
#pragma once
#include <cstdint>
#include <vector>

#include "format/g721_state.h"

namespace dtool {

using G721State = deco::AdpcmState;

G721State g721_reset_state();
// Decodes code word I (0..15); returns the 16-bit sample (SR x 4, saturated).
std::int16_t g721_decode(G721State &s, int code);
// Codes one 16-bit sample; *decoded gets what the decoder will return for it.
int g721_encode(G721State &s, std::int16_t sample, std::int16_t *decoded);

// 320 samples into one 160-byte frame, the first code word in the low nibble.
void g721_encode_frame(G721State &s, const std::int16_t *samples, std::uint8_t *frame,
                       std::int16_t *decoded);

}  // namespace dtool
