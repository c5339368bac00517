// Audio input of import: any WAV (or other file libsndfile reads), brought
// to 8000 Hz mono 16-bit, the form a unit carries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dtool {

struct WavInput {
    std::vector<std::int16_t> samples;  // 8000 Hz mono
    std::string conversion;             // what was converted, empty when nothing
    std::string damage;                 // the data ends before the length in its header
};

bool read_wav_8k_mono(const std::string &path, WavInput &out, std::string &error);

}  // namespace dtool
