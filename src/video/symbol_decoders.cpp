#include "video/symbol_decoders.h"

#include "stream/bit_reader.h"
#include "video/code_tables.h"

namespace deco {

namespace {
inline std::int32_t take(DecoPlayer *player, const VlcEntry &entry) {
    skip_bits(player, entry.length);
    return entry.value;
}
}  // namespace

std::int32_t read_mcbpc_i(DecoPlayer *player) {
    const std::uint32_t v = show_bits(player, 9);
    if (v == 1) {
        skip_bits(player, 9);
        return kMcbpcStuffing;
    }
    if (v >= 256) {
        skip_bits(player, 1);
        return 3;
    }
    return take(player, kMcbpcIntraTable[v >> 3]);
}

std::int32_t read_mcbpc_p(DecoPlayer *player) {
    const std::uint32_t v = show_bits(player, 9);
    if (v == 1) {
        skip_bits(player, 9);
        return kMcbpcStuffing;
    }
    if (v >= 256) {
        skip_bits(player, 1);
        return 0;
    }
    return take(player, kMcbpcInterTable[v]);
}

std::int32_t read_cbpy(DecoPlayer *player) {
    const std::uint32_t v = show_bits(player, 6);
    if (v >= 48) {
        skip_bits(player, 2);
        return 0;
    }
    return take(player, kCbpyTable[v]);
}

std::int32_t read_mvd(DecoPlayer *player) {
    if (get_bit(player) != 0) return 0;
    const std::uint32_t b = show_bits(player, 12);
    if (b >= 512) return take(player, kMvdTableA[(b >> 8) - 2]);
    if (b >= 128) return take(player, kMvdTableB[(b >> 2) - 32]);
    // Patterns 0..4 are no code; they take the entries of 5..9.
    return take(player, kMvdTableC[b >= 5 ? b - 5 : b]);
}

std::int32_t read_tcoef(DecoPlayer *player) {
    const std::uint32_t b = show_bits(player, 12);
    if (b < 8) return kNoCode;
    return take(player, tcoef_entry(b));
}

}  // namespace deco
