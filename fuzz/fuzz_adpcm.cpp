// The ADPCM decoder over any frame contents, from reset or from the state
// the previous frames left; the SIMD kernel, where there is one, gives the
// C reference's samples and state.
#include <cstdint>
#include <cstring>

#include "audio/adpcm_decoder.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static deco::AdpcmState state = deco::adpcm_initial_state();
    static const deco::AdpcmFrameFn simd = deco::adpcm_frame_simd(check_cpu_features());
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
        deco::AdpcmState simdState = state;
        deco::adpcm_decode_frame(&state, frame, pcm);
        // Exactly 640 bytes are written.
        if (pcm[640] != 0xA5) __builtin_trap();
        if (simd) {
            std::uint8_t simdPcm[640];
            deco::adpcm_decode_frame(&simdState, frame, simdPcm, simd);
            if (std::memcmp(pcm, simdPcm, sizeof simdPcm) != 0 || !(simdState == state)) __builtin_trap();
        }
    }
    return 0;
}
