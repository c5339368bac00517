// Bit-level reading and writing, most significant bit first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dtool {

// Reads bits from a byte range; bits past the end read as 0 and set overrun.
struct BitReader {
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;   // bytes
    std::size_t pos = 0;    // bits consumed
    bool overrun = false;
};

// n is 0..32.
std::uint32_t peek_bits(const BitReader &r, int n);
void skip_bits(BitReader &r, int n);
std::uint32_t read_bits(BitReader &r, int n);

// Collects bits into bytes; the last byte is filled up with 0 bits.
struct BitSink {
    std::vector<std::uint8_t> bytes;
    std::size_t count = 0;  // bits written
};

void put_bits(BitSink &s, std::uint32_t value, int n);
void put_bytes(BitSink &s, const std::uint8_t *data, std::size_t n);
// Appends bits [from, to) of src unchanged, whatever their alignment.
void copy_bits(BitSink &s, const std::uint8_t *src, std::size_t from, std::size_t to);

}  // namespace dtool
