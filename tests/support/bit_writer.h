// Writes stream units bit by bit for tests. Code words are given as strings
// of '0' and '1' written in the test itself, never taken from the decoder's
// tables, so that a wrong table cannot agree with itself.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace deco_test {

class BitWriter {
public:
    // The low n bits of value, most significant first.
    BitWriter &bits(std::uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1);
        return *this;
    }
    // A code word such as "0000 011" (spaces are ignored).
    BitWriter &code(std::string_view word) {
        for (char c : word) {
            if (c == '0' || c == '1') bit(c == '1');
        }
        return *this;
    }
    BitWriter &byte(std::uint8_t value) { return bits(value, 8); }
    BitWriter &bit(bool one) {
        // An empty vector is at a byte boundary too; saying so lets GCC see
        // that back() follows a byte, which its -m32 overflow check misses.
        if (bytes_.empty() || bitCount_ % 8 == 0) bytes_.push_back(0);
        if (one) bytes_.back() |= std::uint8_t(0x80 >> (bitCount_ % 8));
        ++bitCount_;
        return *this;
    }
    // Zero bits up to the next byte boundary.
    BitWriter &align() {
        while (bitCount_ % 8) bit(false);
        return *this;
    }
    std::size_t bitCount() const { return bitCount_; }
    const std::vector<std::uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bitCount_ = 0;
};

}  // namespace deco_test
