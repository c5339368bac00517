// PLACEHOLDER (to be replaced by the bit reader's owner): the start-code
// search, so that the macroblock layer links and can be tested.
#include "stream/bit_reader.h"

namespace deco {

int find_start_code(DecoPlayer *player) {
    for (;;) {
        const std::uint32_t v = show_bits(player, 17);
        if (v == kEndOfDataValue) return 0;
        if (v == 1) return 1;
        skip_bits(player, 1);
    }
}

}  // namespace deco
