#include "video/coefficients.h"

#include <array>
#include <cstring>

#include "bitstream/bit_reader.h"
#include "video/symbol_decoders.h"

namespace deco {

namespace {

// Scan position to raster index 8 x row + column.
constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// MPEG-1's default intra quantiser matrix, raster order.
constexpr std::array<std::int32_t, 64> kDefaultIntraMatrix = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

// The weights in scan order, so that an event's position selects its weight.
constexpr std::array<std::int32_t, 64> kIntraWeights = [] {
    std::array<std::int32_t, 64> weights{};
    for (int p = 0; p < 64; ++p) weights[p] = kDefaultIntraMatrix[kZigzag[p]];
    return weights;
}();

static_assert(kIntraWeights[1] == 16 && kIntraWeights[3] == 19 && kIntraWeights[63] == 83);

constexpr int kWeightingOn = 1;

}  // namespace

// One fill over the six blocks: a per-block fill of 128 bytes costs about
// as much as this one.
void clear_blocks(DecoPlayer *player) {
    std::memset(player->cursor.coefBlocks, 0, 6 * sizeof player->cursor.coefBlocks[0]);
}

void read_intra_dc(DecoPlayer *player, int k) {
    std::int32_t d = std::int32_t(get_bits(player, 8));
    // 255 is not sent by H.263 encoders; it stands for the mid value.
    if (d == 255) d = 128;
    player->cursor.coefBlocks[k][0] = std::int16_t(8 * d);
}

namespace {

struct Event {
    std::int32_t last, run, magnitude;
    bool negative;
};

void read_escape_fields(DecoPlayer *player, Event &e) {
    e.last = std::int32_t(get_bits(player, 1)) != 0;
    e.run = std::int32_t(get_bits(player, 6));
    const std::int32_t l = std::int32_t(get_bits(player, 8));
    e.negative = l >= 128;
    e.magnitude = e.negative ? 256 - l : l;
}

// One event through the checked reads, which see the end of the data.
bool read_event_checked(DecoPlayer *player, Event &e) {
    const std::int32_t symbol = read_tcoef(player);
    if (symbol == kNoCode) return false;
    if (symbol == kTcoefEscape) {
        read_escape_fields(player, e);
        return true;
    }
    e.last = symbol >> 12;
    e.run = (symbol >> 4) & 0xFF;
    e.magnitude = symbol & 15;
    e.negative = get_bit(player) != 0;
    return true;
}

// Reads one event at pos and advances pos past it; false at a pattern that
// is no code. While the code and its sign bit start at most two bytes on,
// where no read can reach the end of the data, one look-ahead serves both
// and the position stays in a register. The unsigned comparison sends a
// negative position to the checked reads, as show_bits treats it.
inline bool read_event(DecoPlayer *player, std::int32_t &pos, Event &e) {
    const std::uint32_t byte = std::uint32_t(pos) >> 3;
    if (byte + 2 > std::uint32_t(player->cursor.length)) {
        player->cursor.bitPos = pos;
        const bool found = read_event_checked(player, e);
        pos = player->cursor.bitPos;
        return found;
    }
    // At least 25 valid bits: the longest code (12) and its sign fit.
    const std::uint32_t window = load_be32(player->cursor.data + byte) << (pos & 7);
    const std::uint32_t b = window >> 20;
    if (b < 8) return false;
    const VlcEntry &entry = tcoef_entry(b);
    if (entry.value == kTcoefEscape) {
        player->cursor.bitPos = pos + entry.length;
        read_escape_fields(player, e);
        pos = player->cursor.bitPos;
        return true;
    }
    e.last = entry.value >> 12;
    e.run = (entry.value >> 4) & 0xFF;
    e.magnitude = entry.value & 15;
    e.negative = ((window >> (31 - entry.length)) & 1) != 0;
    pos += entry.length + 1;
    return true;
}

}  // namespace

void decode_block_coefs(DecoPlayer *player, int k, int inter) {
    std::int16_t *block = player->cursor.coefBlocks[k];
    const std::int32_t qp = player->quantiser;
    // Even quantisers reconstruct one below the odd rule.
    const std::int32_t evenCorrection = (qp & 1) ? 0 : 1;
    const bool weighted = !inter && player->weightMode == kWeightingOn;
    std::int32_t p = inter ? 0 : 1;
    std::int32_t pos = player->cursor.bitPos;
    Event e;
    while (read_event(player, pos, e)) {
        p += e.run;
        if (p > 63) break;
        std::int32_t rec = qp * (2 * e.magnitude + 1) - evenCorrection;
        // Without a branch: the sign bit is a coin toss to the predictor.
        const std::int32_t flip = -std::int32_t(e.negative);
        rec = (rec ^ flip) - flip;
        if (weighted) {
            rec = (rec * kIntraWeights[p] + 6) >> 4;
            if (rec < -2048) rec = -2048;
            if (rec > 2047) rec = 2047;
        }
        block[kZigzag[p]] = std::int16_t(rec);
        if (e.last) break;
        ++p;
    }
    player->cursor.bitPos = pos;
}

}  // namespace deco
