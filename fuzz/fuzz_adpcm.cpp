// The ADPCM decoder over any frame contents, from reset or from the state
// the previous frames left.
#include <cstdint>
#include <cstring>

#include "audio/adpcm_decoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static deco::AdpcmState state = deco::adpcm_initial_state();
    FuzzInput in{data, size};
    if (in.u8() & 1) deco::adpcm_reset(&state);
    std::uint8_t frame[160];
    std::uint8_t pcm[640 + 1];
    while (!in.empty()) {
        std::size_t got = 0;
        const std::uint8_t *bytes = in.bytes(sizeof frame, &got);
        std::memset(frame, 0, sizeof frame);
        std::memcpy(frame, bytes, got);
        pcm[640] = 0xA5;
        deco::adpcm_decode_frame(&state, frame, pcm);
        // Exactly 640 bytes are written.
        if (pcm[640] != 0xA5) __builtin_trap();
    }
    return 0;
}
