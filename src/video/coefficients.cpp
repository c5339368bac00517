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

// One entry per 12-bit look-ahead, 8 KB: the code's length in bits 0..3
// (0: no code), |LEVEL| in bits 4..7, RUN in bits 8..13, LAST in bit 14,
// ESCAPE in bit 15.
constexpr std::uint16_t kEscapeFlag = 0x8000;

constexpr std::array<std::uint16_t, 4096> kTcoefFlat = [] {
    std::array<std::uint16_t, 4096> table{};
    for (std::uint32_t b = 8; b < 4096; ++b) {
        const VlcEntry &entry = tcoef_entry(b);
        if (entry.value == kTcoefEscape) {
            table[b] = std::uint16_t(kEscapeFlag | entry.length);
            continue;
        }
        const std::uint32_t last = std::uint32_t(entry.value) >> 12;
        const std::uint32_t run = (std::uint32_t(entry.value) >> 4) & 0xFF;
        const std::uint32_t level = std::uint32_t(entry.value) & 15;
        table[b] = std::uint16_t(last << 14 | run << 8 | level << 4 | std::uint32_t(entry.length));
    }
    return table;
}();

static_assert(kTcoefFlat[7] == 0 && (kTcoefFlat[0x800] & 15) == 2 && kTcoefFlat[0x060] == (kEscapeFlag | 7));

// Bits an event takes at most: ESCAPE, LAST, RUN and an 8-bit LEVEL.
constexpr int kLongestEvent = 22;
// Valid bits of a window loaded at a byte and shifted to the bit: 64 - 7.
constexpr int kWindowBits = 57;

// The inverse quantisation of a picture's blocks.
struct Dequantiser {
    std::int32_t qp;
    std::int32_t evenCorrection;  // even quantisers reconstruct one below the odd rule
    bool weighted;
};

// Writes the level of one event at scan position p; flip is -1 for a
// negative level, else 0.
inline void put_level(std::int16_t *block, std::int32_t p, std::int32_t magnitude, std::int32_t flip,
                      const Dequantiser &dq) {
    std::int32_t rec = dq.qp * (2 * magnitude + 1) - dq.evenCorrection;
    // Without a branch: the sign bit is a coin toss to the predictor.
    rec = (rec ^ flip) - flip;
    if (dq.weighted) {
        rec = (rec * kIntraWeights[p] + 6) >> 4;
        if (rec < -2048) rec = -2048;
        if (rec > 2047) rec = 2047;
    }
    block[kZigzag[p]] = std::int16_t(rec);
}

}  // namespace

// The events are read from a 64-bit window that holds several of them; a
// window is only loaded where its eight bytes lie inside the unit, so no
// read in it can reach the end of the data. Elsewhere, and at a negative
// position, an event goes through the checked reads, so the end-of-data
// value and flag come out as they do there.
void decode_block_coefs(DecoPlayer *player, int k, int inter) {
    std::int16_t *block = player->cursor.coefBlocks[k];
    const std::uint8_t *data = player->cursor.data;
    const std::int64_t lastWindowByte = std::int64_t(player->cursor.length) - 8;
    const std::int32_t qp = player->quantiser;
    const Dequantiser dq{qp, (qp & 1) ? 0 : 1, !inter && player->weightMode == kWeightingOn};
    std::int32_t p = inter ? 0 : 1;
    std::int32_t pos = player->cursor.bitPos;
    for (;;) {
        const std::uint32_t byte = std::uint32_t(pos) >> 3;
        if (pos >= 0 && std::int64_t(byte) <= lastWindowByte) {
            std::uint64_t window = load_be64(data + byte) << (pos & 7);
            int used = 0;
            // Events from the window while the longest one still fits in it.
            while (used <= kWindowBits - kLongestEvent) {
                const std::uint32_t entry = kTcoefFlat[window >> 52];
                const int codeLength = int(entry & 15);
                if (codeLength == 0) {
                    player->cursor.bitPos = pos + used;
                    return;
                }
                std::int32_t last, run, magnitude, flip;
                if (entry & kEscapeFlag) {
                    last = std::int32_t(window >> 56) & 1;
                    run = std::int32_t(window >> 50) & 63;
                    const std::int32_t l = std::int32_t(window >> 42) & 255;
                    flip = -(l >> 7);
                    magnitude = flip ? 256 - l : l;
                    window <<= kLongestEvent;
                    used += kLongestEvent;
                } else {
                    last = std::int32_t(entry >> 14) & 1;
                    run = std::int32_t(entry >> 8) & 63;
                    magnitude = std::int32_t(entry >> 4) & 15;
                    flip = std::int32_t(std::int64_t(window << codeLength) >> 63);
                    window <<= codeLength + 1;
                    used += codeLength + 1;
                }
                p += run;
                if (p <= 63) put_level(block, p, magnitude, flip, dq);
                if (p > 63 || last) {
                    player->cursor.bitPos = pos + used;
                    return;
                }
                ++p;
            }
            pos += used;
            continue;
        }
        // Near the end of the unit: one event through the checked reads.
        player->cursor.bitPos = pos;
        Event e;
        const bool found = read_event_checked(player, e);
        pos = player->cursor.bitPos;
        if (!found) return;
        p += e.run;
        if (p > 63) return;
        put_level(block, p, e.magnitude, -std::int32_t(e.negative), dq);
        if (e.last) return;
        ++p;
    }
}

}  // namespace deco
