// Reads the fuzzer's input as a sequence of small values, yielding zeros once
// the input is used up, so every input is a valid program.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzInput {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;

    bool empty() const { return pos >= size; }
    std::uint8_t u8() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return std::uint16_t(u8() | (u8() << 8)); }
    std::uint32_t u32() { return std::uint32_t(u16()) | (std::uint32_t(u16()) << 16); }
    std::int32_t i32() { return std::int32_t(u32()); }
    // Up to `wanted` bytes taken from the input.
    const std::uint8_t *bytes(std::size_t wanted, std::size_t *got) {
        const std::size_t left = size > pos ? size - pos : 0;
        *got = wanted < left ? wanted : left;
        const std::uint8_t *start = data + pos;
        pos += *got;
        return start;
    }
};
