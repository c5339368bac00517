// The picture header: 59 bits after the start code, read in stream order.
#include "video/picture_header.h"

#include "bitstream/bit_reader.h"

namespace deco {

namespace {
// Spare bits are read like the other fields, so that a header cut short
// marks the end of data wherever it is cut.
void read_spare_bits(DecoPlayer *player, int n) { get_bits(player, n); }
}  // namespace

void parse_picture_header(DecoPlayer *player) {
    // The 22-bit value comes in two pieces: its low 18 bits here, its high
    // 4 bits after the 16-bit value.
    player->headerValue22 = std::int32_t(get_bits(player, 18));
    const std::int32_t low16 = std::int32_t(get_bits(player, 8));
    const std::int32_t high16 = std::int32_t(get_bits(player, 8));
    player->headerValue16 = low16 + 256 * high16;
    read_spare_bits(player, 2);
    player->headerValue22 += std::int32_t(get_bits(player, 4)) << 18;
    read_spare_bits(player, 4);
    player->weightMode = std::int32_t(get_bits(player, 3));
    player->pictureType = std::int32_t(get_bits(player, 1));
    for (std::int32_t &flag : player->optionFlags) flag = std::int32_t(get_bits(player, 1));
    player->quantiser = std::int32_t(get_bits(player, 5));
    read_spare_bits(player, 2);
}

}  // namespace deco
