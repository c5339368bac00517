// Audio input of import: any WAV (or other file libsndfile reads), brought
// to 8000 Hz mono 16-bit, the form a unit carries. Read in blocks and
// converted as it comes, so that memory holds a block and the samples kept,
// whatever size the file's header claims.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dtool {

struct WavInput {
    std::vector<std::int16_t> samples;  // 8000 Hz mono, at most the samples asked for
    std::string conversion;             // what was converted, empty when nothing
    std::string damage;                 // the data ends before its header says, naming the byte offset
};

// Keeps at most maxSamples samples. A file is read until they are there; a
// pipe to its end (the rest dropped), so that the program writing it ends
// well. "-" is standard input.
bool read_wav_8k_mono(const std::string &path, std::size_t maxSamples, WavInput &out, std::string &error);
// The same from bytes in memory, through libsndfile's virtual I/O.
bool read_wav_8k_mono_memory(const std::uint8_t *data, std::size_t size, std::size_t maxSamples, WavInput &out,
                             std::string &error);

}  // namespace dtool
