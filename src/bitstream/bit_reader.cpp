// Start-code searches over the channel's current unit.
#include "bitstream/bit_reader.h"

#include "video/picture_header.h"

namespace deco {

namespace {
constexpr int kPrefixBits = 17;
constexpr int kNumberBits = 5;
constexpr std::uint32_t kPrefixValue = 1;          // sixteen 0 bits, then a 1
constexpr std::uint32_t kEndOfSequence = 31;       // also the end-of-data value
constexpr int kPictureStartPasses = 51;            // one search and 50 retries
}  // namespace

int find_start_code(DecoPlayer *player) {
    for (;;) {
        const std::uint32_t value = show_bits(player, kPrefixBits);
        if (value == kEndOfDataValue) return 0;
        if (value == kPrefixValue) return 1;
        skip_bits(player, 1);
    }
}

int find_picture_start(DecoPlayer *player) {
    for (int pass = 0; pass < kPictureStartPasses; ++pass) {
        // A failed search leaves the cursor where it stopped; the number read
        // there is then the end value or whatever those bits hold.
        find_start_code(player);
        skip_bits(player, kPrefixBits);
        const std::uint32_t number = get_bits(player, kNumberBits);
        if (number != kEndOfSequence) {
            parse_picture_header(player);
            return int(number) + 1;
        }
    }
    return 0;
}

}  // namespace deco
