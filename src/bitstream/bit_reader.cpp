// Start-code searches over the channel's current unit.
#include "bitstream/bit_reader.h"

namespace deco {

namespace {
constexpr int kPrefixBits = 17;
constexpr std::uint32_t kPrefixValue = 1;          // sixteen 0 bits, then a 1
}  // namespace

int find_start_code(DecoPlayer *player) {
    for (;;) {
        const std::uint32_t value = show_bits(player, kPrefixBits);
        if (value == kEndOfDataValue) return 0;
        if (value == kPrefixValue) return 1;
        skip_bits(player, 1);
    }
}

}  // namespace deco
