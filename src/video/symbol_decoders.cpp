#include "video/symbol_decoders.h"

#include "bitstream/bit_reader.h"
#include "video/code_tables.h"

namespace deco {

namespace {
inline std::int32_t take(DecoPlayer *player, const VlcEntry &entry) {
    skip_bits(player, entry.length);
    return entry.value;
}
}  // namespace

namespace {
// Both MCBPC sets share stuffing (0000 0000 1) and a one-bit code 1; the
// rest is looked up by the nine look-ahead bits shifted to the table's index.
inline std::int32_t read_mcbpc(DecoPlayer *player, const VlcEntry *table, int indexShift,
                               std::int32_t oneBitValue) {
    const std::uint32_t v = show_bits(player, 9);
    if (v == 1) {
        skip_bits(player, 9);
        return kMcbpcStuffing;
    }
    if (v >= 256) {
        skip_bits(player, 1);
        return oneBitValue;
    }
    return take(player, table[v >> indexShift]);
}
}  // namespace

// The one-bit code is INTRA with no chroma coded.
std::int32_t read_mcbpc_i(DecoPlayer *player) { return read_mcbpc(player, kMcbpcIntraTable.data(), 3, 3); }

// The one-bit code is INTER with no chroma coded.
std::int32_t read_mcbpc_p(DecoPlayer *player) { return read_mcbpc(player, kMcbpcInterTable.data(), 0, 0); }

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
