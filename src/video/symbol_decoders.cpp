/*
 * Runs the shared symbol templates on the channel's checked reader; TCOEF alone is looked up here
 * directly.
 */
#include "video/symbol_decoders.h"

#include "bitstream/bit_reader.h"
#include "video/code_tables.h"

namespace deco {

std::int32_t read_mcbpc_i(DecoPlayer *player) {
    CheckedBits b{player};
    return mcbpc_i_from(b);
}

std::int32_t read_mcbpc_p(DecoPlayer *player) {
    CheckedBits b{player};
    return mcbpc_p_from(b);
}

std::int32_t read_cbpy(DecoPlayer *player) {
    CheckedBits b{player};
    return cbpy_from(b);
}

std::int32_t read_mvd(DecoPlayer *player) {
    CheckedBits b{player};
    return mvd_from(b);
}

std::int32_t read_tcoef(DecoPlayer *player) {
    const std::uint32_t b = show_bits(player, 12);
    // Twelve bits below 8 begin with nine zeros, which is no code: nothing is consumed then.
    if (b < 8) return kNoCode;
    skip_bits(player, tcoef_entry(b).length);
    return tcoef_entry(b).value;
}

}  // namespace deco
