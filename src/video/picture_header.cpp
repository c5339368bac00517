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

namespace {
constexpr int kStartPrefixBits = 17;
constexpr int kStartNumberBits = 5;
constexpr std::uint32_t kEndOfSequence = 31;  // also the end-of-data value
constexpr int kPictureStartPasses = 51;       // one search and 50 retries
}  // namespace

int find_picture_start(DecoPlayer *player) {
    for (int pass = 0; pass < kPictureStartPasses; ++pass) {
        // A failed search leaves the cursor where it stopped; the number read
        // there is then the end value or whatever those bits hold.
        find_start_code(player);
        skip_bits(player, kStartPrefixBits);
        const std::uint32_t number = get_bits(player, kStartNumberBits);
        if (number != kEndOfSequence) {
            parse_picture_header(player);
            return int(number) + 1;
        }
    }
    return 0;
}

}  // namespace deco
