// Start-code searches over the channel's current unit.
#include "bitstream/bit_reader.h"

#include <algorithm>
#include <bit>

namespace deco {

namespace {
constexpr int kPrefixBits = 17;
constexpr std::uint32_t kPrefixValue = 1;          // sixteen 0 bits, then a 1
}  // namespace

int find_start_code(DecoPlayer *player) {
    // The first bit position whose byte lies past the unit: the look-ahead
    // there reads the end value.
    const std::int32_t end = (player->cursor.length + 1) * 8;
    for (;;) {
        const std::uint32_t value = show_bits(player, kPrefixBits);
        if (value == kEndOfDataValue) return 0;
        if (value == kPrefixValue) return 1;
        // Both stops begin with twelve 0 bits. The last 1 among the next
        // twelve bits lies in the first twelve of every look-ahead up to its
        // own, so none of them stops: the search moves past it at once, as
        // the bit-by-bit search would, but no further than the end.
        const std::uint32_t first12 = value >> 5;
        const int step = first12 ? 12 - std::countr_zero(first12) : 1;
        player->cursor.bitPos = std::min(player->cursor.bitPos + step, end);
    }
}

}  // namespace deco
