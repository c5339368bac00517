// PLACEHOLDER (to be replaced by the ADPCM decoder's owner).
#include "audio/adpcm_decoder.h"

#include <cstring>

namespace deco {
AdpcmState g_adpcmState;
void adpcm_reset() { g_adpcmState = {}; }
int adpcm_decode_frame(const std::uint8_t *, std::uint8_t *dst) {
    std::memset(dst, 0, 640);
    return 0;
}
std::int16_t adpcm_decode_code(int, AdpcmState *) { return 0; }
}  // namespace deco
