#include "video/coefficients.h"

#include <array>
#include <cstring>

#include "stream/bit_reader.h"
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

void decode_block_coefs(DecoPlayer *player, int k, int inter) {
    std::int16_t *block = player->cursor.coefBlocks[k];
    const std::int32_t qp = player->quantiser;
    // Even quantisers reconstruct one below the odd rule.
    const std::int32_t evenCorrection = (qp & 1) ? 0 : 1;
    const bool weighted = !inter && player->weightMode == kWeightingOn;
    std::int32_t p = inter ? 0 : 1;
    for (;;) {
        const std::int32_t symbol = read_tcoef(player);
        if (symbol == kNoCode) return;
        std::int32_t last, run, magnitude;
        bool negative;
        if (symbol == kTcoefEscape) {
            last = std::int32_t(get_bits(player, 1)) != 0;
            run = std::int32_t(get_bits(player, 6));
            const std::int32_t l = std::int32_t(get_bits(player, 8));
            negative = l >= 128;
            magnitude = negative ? 256 - l : l;
        } else {
            last = symbol >> 12;
            run = (symbol >> 4) & 0xFF;
            magnitude = symbol & 15;
            negative = get_bit(player) != 0;
        }
        p += run;
        if (p > 63) return;
        std::int32_t rec = qp * (2 * magnitude + 1) - evenCorrection;
        if (negative) rec = -rec;
        if (weighted) {
            rec = (rec * kIntraWeights[p] + 6) >> 4;
            if (rec < -2048) rec = -2048;
            if (rec > 2047) rec = 2047;
        }
        block[kZigzag[p]] = std::int16_t(rec);
        if (last) return;
        ++p;
    }
}

}  // namespace deco
