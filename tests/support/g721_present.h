// The G.721 decoder's arithmetic as it stood before the frame kernels, kept
// as the reference they are held to.
#pragma once
#include <cstdint>

#include "dsp/adpcm_kernels.h"

namespace deco_test {

// One code word 0..15; returns the sample and updates the state.
std::int16_t present_decode_code(int code, deco::AdpcmState *state);

}  // namespace deco_test
