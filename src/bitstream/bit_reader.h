// The channel's bit reader over one stream unit. Past the end of the unit
// every look-ahead yields 31 and sets endOfData; near the end a look-ahead
// reads up to 4 bytes beyond the unit, which the input buffer always holds.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(_MSC_VER) && !defined(__clang__)
#include <stdlib.h>
#endif

#include "deco/deco.h"

namespace deco {

constexpr std::uint32_t kEndOfDataValue = 31;

// The four bytes at p as one big-endian word, in a single load.
inline std::uint32_t load_be32(const std::uint8_t *p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(_MSC_VER) && !defined(__clang__)
        word = _byteswap_ulong(word);
#else
        word = __builtin_bswap32(word);
#endif
    }
    return word;
}

// The eight bytes at p as one big-endian word.
// One load and one byte swap rather than two of each.
inline std::uint64_t load_be64(const std::uint8_t *p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(_MSC_VER) && !defined(__clang__)
        word = _byteswap_uint64(word);
#else
        word = __builtin_bswap64(word);
#endif
    }
    return word;
}

// The next n bits (1 <= n <= 25) as an unsigned value, without advancing.
// The unsigned comparison also treats a negative position as past the end.
inline std::uint32_t show_bits(DecoPlayer *player, int n) {
    const StreamCursor &cursor = player->cursor;
    const std::int32_t byte = cursor.bitPos >> 3;
    if (std::uint32_t(byte) > std::uint32_t(cursor.length)) {
        player->endOfData = 1;
        return kEndOfDataValue;
    }
    const std::uint32_t window = load_be32(cursor.data + byte);
    return (window >> (32 - (cursor.bitPos & 7) - n)) & ((1u << n) - 1);
}

inline void skip_bits(DecoPlayer *player, int n) { player->cursor.bitPos += n; }

inline std::uint32_t get_bits(DecoPlayer *player, int n) {
    const std::uint32_t value = show_bits(player, n);
    skip_bits(player, n);
    return value;
}

// One bit; 31 past the end, so callers test for non-zero.
inline std::uint32_t get_bit(DecoPlayer *player) { return get_bits(player, 1); }

// Advances to the first bit position of a start-code prefix (sixteen 0
// bits and a 1). Returns 1 with bitPos on the prefix, or 0 at the first
// position where the 17-bit look-ahead reads 31 (end of data, or twelve 0
// bits followed by five 1 bits).
int find_start_code(DecoPlayer *player);

}  // namespace deco
