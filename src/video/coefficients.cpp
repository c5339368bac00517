#include "video/coefficients.h"

#include <array>
#include <cstring>

#include "bitstream/bit_reader.h"
#include "platform/arch.h"
#include "video/code_tables.h"
#include "video/picture_header.h"
#include "video/symbol_decoders.h"

namespace deco {

namespace {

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

}  // namespace

void clear_blocks(DecoPlayer *player) {
    std::memset(player->cursor.coefBlocks, 0, 6 * sizeof player->cursor.coefBlocks[0]);
}

namespace {

struct Event {
    std::int32_t last, run, magnitude;
    bool negative, escaped;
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
    e.escaped = symbol == kTcoefEscape;
    if (e.escaped) {
        read_escape_fields(player, e);
        return true;
    }
    e.last = symbol >> 12;
    e.run = (symbol >> 4) & 0xFF;
    e.magnitude = symbol & 15;
    e.negative = get_bit(player) != 0;
    return true;
}

// The reconstruction of a level before any weighting: QP x (2 |LEVEL| + 1),
// one less for an even QP, with the level's sign; flip is -1 for a
// negative level, else 0, and applied without a branch, as the sign bit is
// a coin toss to the predictor.
constexpr std::int32_t reconstruct_level(std::int32_t qp, std::int32_t magnitude, std::int32_t flip) {
    const std::int32_t rec = qp * (2 * magnitude + 1) - ((qp & 1) ? 0 : 1);
    return (rec ^ flip) - flip;
}

// The reconstruction of the levels a TCOEF code can give, with their sign,
// for each quantiser, so that an event costs a load instead of a product:
// entry LEVEL + 16 for LEVEL -16..15, repeated at +32 so that an index may
// carry the LAST bit in bit 5.
constexpr std::array<std::array<std::int16_t, 64>, 32> kSignedLevels = [] {
    std::array<std::array<std::int16_t, 64>, 32> table{};
    for (int qp = 0; qp < 32; ++qp) {
        for (int i = 0; i < 64; ++i) {
            const int l = (i & 31) - 16;
            table[qp][i] = std::int16_t(l == 0 ? 0 : reconstruct_level(qp, l < 0 ? -l : l, l < 0 ? -1 : 0));
        }
    }
    return table;
}();

static_assert(kSignedLevels[5][17] == 15 && kSignedLevels[5][16] == 0 && kSignedLevels[5][15] == -15 &&
              kSignedLevels[4][14] == -19 && kSignedLevels[4][46] == -19);

// The same for ESCAPE's 8-bit LEVEL field, two's complement.
constexpr std::array<std::array<std::int16_t, 256>, 32> kEscapeLevels = [] {
    std::array<std::array<std::int16_t, 256>, 32> table{};
    for (int qp = 0; qp < 32; ++qp) {
        for (int l = 0; l < 256; ++l) {
            table[qp][l] = std::int16_t(reconstruct_level(qp, l >= 128 ? 256 - l : l, l >= 128 ? -1 : 0));
        }
    }
    return table;
}();

static_assert(kEscapeLevels[31][128] == -7967 && kEscapeLevels[4][0] == 3 && kEscapeLevels[2][255] == -5);

// For ESCAPE read merged: both in one row a quantiser, the short levels
// first, so that one address and one load give the level of either.
constexpr std::size_t kShortLevels = 64;
constexpr std::array<std::array<std::int16_t, kShortLevels + 256>, 32> kMergedLevels = [] {
    std::array<std::array<std::int16_t, kShortLevels + 256>, 32> table{};
    for (std::size_t qp = 0; qp < 32; ++qp) {
        for (std::size_t i = 0; i < kShortLevels; ++i) table[qp][i] = kSignedLevels[qp][i];
        for (std::size_t l = 0; l < 256; ++l) table[qp][kShortLevels + l] = kEscapeLevels[qp][l];
    }
    return table;
}();

static_assert(kMergedLevels[5][17] == 15 && kMergedLevels[31][kShortLevels + 128] == -7967);

// Writes the reconstruction of the event that ends the first `after` scan
// positions; in the intra blocks of a weighted picture it is weighted.
template <bool kWeighted>
inline void put_level(std::int16_t *block, std::size_t after, std::int32_t rec) {
    if constexpr (kWeighted) {
        rec = (rec * kIntraWeights[after - 1] + 6) >> 4;
        if (rec < -2048) rec = -2048;
        if (rec > 2047) rec = 2047;
    }
    block[kEventPairs.rasterAfter[after]] = std::int16_t(rec);
}

// What the blocks of one macroblock are read with.
struct BlockReader {
    const std::uint8_t *data;
    std::int64_t lastWindowByte;     // the last byte a window may be loaded at
    const std::uint8_t *lastWindow;  // that byte's address, data where there is none
    std::int32_t qp;
    const std::int16_t *levels;        // the quantiser's row of kSignedLevels
    const std::int16_t *escapeLevels;  // and of kEscapeLevels
    const std::int16_t *mergedLevels;  // and of kMergedLevels
};

BlockReader block_reader(const DecoPlayer *player) {
    const std::int32_t qp = player->quantiser & 31;
    const std::int64_t lastWindowByte = std::int64_t(player->cursor.length) - 8;
    const std::uint8_t *const data = player->cursor.data;
    return {data,
            lastWindowByte,
            lastWindowByte >= 0 ? data + lastWindowByte : data,
            qp,
            kSignedLevels[std::size_t(qp)].data(),
            kEscapeLevels[std::size_t(qp)].data(),
            kMergedLevels[std::size_t(qp)].data()};
}

// At low quantisers ESCAPE is common (in noisy intra pictures 40 % of the
// events, mixed with short codes), and a jump on it is missed about every
// other event: there an ESCAPE look-ahead goes through the pair path with
// the entry of its escaped event (by LAST and RUN, after the look-aheads'
// entries) and its LEVEL's place in kMergedLevels put in by conditional
// moves. Where ESCAPE is rare, or comes in patterns the predictor learns,
// reading it apart, beside the 12-bit codes, costs less than the merge; at
// quantisers of 4 and more the channel's escape reading chooses by the
// share ESCAPE takes of the bits. ESCAPE: 0000011, LAST, RUN in 6 bits,
// LEVEL in 8 bits, all in the window's top 22 bits.
constexpr std::int32_t kMergedEscapesBelow = 4;

// The pair entry a lookup takes and its first level's index in the
// quantiser's row of levels.
struct PairChoice {
    std::size_t entry, firstLevel;
};

// Puts the escaped event's entry and level index in `choice` where
// `pastPrefix`, the look-ahead less ESCAPE's first, is below 32: where the
// look-ahead begins with ESCAPE. Without a jump: GCC compiles a select on
// it written as ?: back into one. On x86-64 one compare serves both moves.
[[gnu::always_inline]] inline void choose_escaped(std::uint32_t pastPrefix, std::size_t escapedEntry,
                                                  std::size_t escapedLevel, PairChoice &choice) {
#if DECO_ARCH_X86_64 && defined(__GNUC__)
    __asm__(
        "cmpl $31, %k[past]\n\t"
        "cmovbe %[entry], %[e]\n\t"
        "cmovbe %[level], %[l]"
        : [e] "+r"(choice.entry), [l] "+r"(choice.firstLevel)
        : [past] "r"(pastPrefix), [entry] "r"(escapedEntry), [level] "r"(escapedLevel)
        : "cc");
#else
    const std::size_t mask = 0 - std::size_t(pastPrefix < 32);
    choice.entry ^= (choice.entry ^ escapedEntry) & mask;
    choice.firstLevel ^= (choice.firstLevel ^ escapedLevel) & mask;
#endif
}

template <bool kMergedEscapes>
[[gnu::always_inline]] inline PairChoice pair_choice(std::uint32_t lookahead, std::uint64_t window) {
    PairChoice choice{lookahead, kEventPairs.events[lookahead].firstLevel};
    if constexpr (kMergedEscapes) {
        // ESCAPE, LAST, RUN and LEVEL, where the look-ahead begins with
        // ESCAPE: there ESCAPE, LAST and RUN are the prefix's value x 128
        // + LAST x 64 + RUN, which gives the entry without a mask.
        const std::uint64_t escapeFields = window >> (64 - kLongestEvent);
        choose_escaped(lookahead - (kEscapePrefix << 5),
                       std::size_t(escapeFields >> 8) + (kEscapedEventsAt - (kEscapePrefix << 7)),
                       kShortLevels + std::size_t(escapeFields & 255), choice);
    }
    return choice;
}

// The blocks of a run still to be read and the place in the current one.
// They are read in the order blocks[count - 1], ..., blocks[0], so that one
// count of the blocks left both ends the run and selects the block.
struct BlockWalk {
    std::int16_t *const *blocks;
    std::ptrdiff_t remaining;
    std::int16_t *block;
    std::size_t after;     // scan positions passed in the block, the event's own included
    bool noCode;           // a block was ended by no code
    std::int32_t escapes;  // ESCAPEs read, counted where they are read apart
};

// The scan position a run's events start at in each block, and whether
// the run is one block: an intra block, as an INTRADC stands between them,
// or an inter block read alone.
struct RunShape {
    std::size_t first;
    bool oneBlock;
};
constexpr RunShape kInterBlocks{0, false}, kIntraBlock{1, true}, kInterBlock{0, true};

// Moves on after an event, to the next block when `last` is 1; false when
// no block is left. The move is not a jump, so that only the end of the
// last block is a branch the predictor misses; `last` is 0 or 1, so
// last - 1 masks `after`, in fewer instructions than a select. A run of
// one block ends at its LAST event and needs no move.
template <RunShape kRun>
[[gnu::always_inline]] inline bool next_event(BlockWalk &walk, std::size_t last) {
    walk.remaining -= std::ptrdiff_t(last);
    if (walk.remaining == 0) return false;
    if constexpr (!kRun.oneBlock) {
        walk.block = walk.blocks[walk.remaining - 1];
        walk.after = (walk.after & (last - 1)) | (kRun.first * last);
    }
    return true;
}

// A 64-bit window whose top `valid` bits are the stream's from the
// position on; `next` is the first byte not yet in it, held as an address
// so that the event loop keeps no register for the unit's start.
struct EventWindow {
    std::uint64_t bits;
    std::uint32_t valid;
    const std::uint8_t *next;
};

// Whether a window may be loaded at pos and topped up once: its eight
// bytes must lie inside the unit.
inline bool window_fits(const BlockReader &reader, std::int32_t pos) {
    return pos >= 0 && std::int64_t(std::uint32_t(pos) >> 3) + 7 <= reader.lastWindowByte;
}

inline EventWindow window_at(const BlockReader &reader, std::int32_t pos) {
    const std::int64_t byte = std::int64_t(std::uint32_t(pos) >> 3);
    return {load_be64(reader.data + byte) << (pos & 7), 56 - std::uint32_t(pos & 7), reader.data + byte + 7};
}

inline std::int32_t window_position(const EventWindow &window, const BlockReader &reader) {
    return std::int32_t(8 * (window.next - reader.data) - window.valid);
}

// Moves the window past `step` bits and returns the next look-ahead. The
// top-up takes whole bytes, so the window holds at least 56 bits before
// each event and no jump depends on how many an event took; the look-ahead
// comes from the shifted window before the top-up, which only fills bits
// below it, so the top-up lies off the chain from one lookup to the next.
[[gnu::always_inline]] inline std::uint32_t advance(EventWindow &window, std::uint32_t step) {
    const std::uint64_t shifted = window.bits << step;
    window.valid -= step;
    window.bits = shifted | (load_be64(window.next) >> window.valid);
    window.next += 7 - (window.valid >> 3);  // (63 - valid) / 8 bytes, in fewer instructions
    window.valid |= 56;
    return std::uint32_t(shifted >> 52);
}

// The same without the top-up, for a lookup that follows one that topped
// the window up: 34 or more bits are then left, enough for the 22 bits of
// the longest event and the 12 of the look-ahead after it.
[[gnu::always_inline]] inline std::uint32_t advance_within(EventWindow &window, std::uint32_t step) {
    window.bits <<= step;
    window.valid -= step;
    return std::uint32_t(window.bits >> 52);
}

// How a lookup of the event loop ends.
enum class EventEnd { kNext, kRunDone, kRestart };

// The one or two events of a pair entry, or its escaped event, which take
// `step` bits; sets *last to the entry's LAST. Returns 0, or where an event
// passes scan position 63 (it is dropped and ends the block) the bits to
// take: when it is the first of two, the second belongs to the next block
// and only the first's bits are taken.
template <bool kWeighted, bool kMergedEscapes>
[[gnu::always_inline]] inline std::uint32_t put_pair(BlockWalk &walk, const BlockReader &reader,
                                                     std::uint32_t lookahead, std::uint32_t step,
                                                     std::uint64_t window, std::size_t *last) {
    const PairChoice choice = pair_choice<kMergedEscapes>(lookahead, window);
    const EventPair &pair = kEventPairs.events[choice.entry];
    const std::int16_t *const levels = kMergedEscapes ? reader.mergedLevels : reader.levels;
    const std::int32_t firstRec = levels[choice.firstLevel];
    const std::size_t at1 = walk.after + pair.firstRun;
    const std::size_t at2 = at1 + pair.secondRun;
    const std::size_t secondLevelLast = pair.secondLevelLast;
    if (at2 > 64) [[unlikely]] {
        const bool firstFits = at1 <= 64;
        if (firstFits) put_level<kWeighted>(walk.block, at1, firstRec);
        // at2 is at1 where the entry has one event: both are in registers,
        // so no copy of secondRun is kept for this rare path.
        return firstFits || at2 == at1 ? step : std::uint32_t(tcoef_entry(lookahead).length) + 1;
    }
    // The second event first: without one, at2 is at1 and the first
    // event's level replaces what was written.
    put_level<kWeighted>(walk.block, at2, levels[secondLevelLast]);
    put_level<kWeighted>(walk.block, at1, firstRec);
    walk.after = at2;
    *last = secondLevelLast >> 5;
    return 0;
}

// A look-ahead without a pair entry: ESCAPE when it is read apart, a
// 12-bit code, whose sign bit follows the look-ahead, or no code, where the
// block ends, nothing is taken and the walk's noCode is set. Sets *last (1
// also for an event past position 63, which is dropped) and returns the
// bits taken.
template <bool kWeighted, bool kMergedEscapes>
inline std::uint32_t put_long_code(BlockWalk &walk, const BlockReader &reader, std::uint32_t lookahead,
                                   std::uint64_t window, std::size_t *last) {
    if (lookahead < 8) {
        walk.noCode = true;
        *last = 1;
        return 0;
    }
    std::int32_t rec;
    std::uint32_t step;
    if (!kMergedEscapes && (lookahead >> 5) == kEscapePrefix) {
        ++walk.escapes;
        rec = reader.escapeLevels[(window >> 42) & 255];
        walk.after += std::size_t((window >> 50) & 63) + 1;
        *last = std::size_t((window >> 56) & 1);
        step = kLongestEvent;
    } else {
        const VlcEntry &code = tcoef_entry(lookahead);
        const auto flip = std::int32_t(std::int64_t(window << code.length) >> 63);
        rec = reconstruct_level(reader.qp, code.value & 15, flip);
        walk.after += std::size_t((code.value >> 4) & 0xFF) + 1;
        *last = std::size_t(code.value >> 12);
        step = std::uint32_t(code.length) + 1;
    }
    if (walk.after > 64) {
        *last = 1;
    } else {
        put_level<kWeighted>(walk.block, walk.after, rec);
    }
    return step;
}

// One event through the checked reads, near the unit's end or at a negative
// position, so that the end-of-data value and flag come out as they do
// there; false when no block is left.
template <bool kWeighted, RunShape kRun>
bool checked_event(DecoPlayer *player, const BlockReader &reader, BlockWalk &walk, std::int32_t *pos) {
    player->cursor.bitPos = *pos;
    Event e;
    const bool found = read_event_checked(player, e);
    walk.noCode |= !found;
    walk.escapes += found && e.escaped;
    *pos = player->cursor.bitPos;
    walk.after = found ? walk.after + std::size_t(e.run) + 1 : 65;
    std::size_t last = 1;
    if (walk.after <= 64) {
        put_level<kWeighted>(walk.block, walk.after,
                             reconstruct_level(reader.qp, e.magnitude, -std::int32_t(e.negative)));
        last = e.last ? 1 : 0;
    }
    return next_event<kRun>(walk, last);
}

// The events of `count` blocks, one after the other, from bit position
// pos; returns the position after them. A block ends at its LAST event, at
// an event past scan position 63 (which is dropped) or where no code begins
// (which is not consumed); each block's events start at scan position
// kRun.first, and `count` is 1 where kRun is one block. Events are read
// from a window while its top-ups lie inside the unit, else through the
// checked reads. A block ended by no code sets `noCode`; ESCAPEs read
// apart are counted in `escapes`.
template <bool kWeighted, RunShape kRun, bool kMergedEscapes>
[[gnu::always_inline]] inline std::int32_t decode_events(DecoPlayer *player, const BlockReader &reader,
                                                         std::int16_t *const *blocks, int count, std::int32_t pos,
                                                         bool &noCode, std::int64_t &escapes) {
    BlockWalk walk{blocks, count, blocks[count - 1], kRun.first, false, 0};
    const auto done = [&](std::int32_t end) {
        noCode |= walk.noCode;
        if constexpr (!kMergedEscapes) escapes += walk.escapes;
        return end;
    };
    for (;;) {
        if (!window_fits(reader, pos)) {
            if (!checked_event<kWeighted, kRun>(player, reader, walk, &pos)) return done(pos);
            continue;
        }
        EventWindow window = window_at(reader, pos);
        std::uint32_t lookahead = std::uint32_t(window.bits >> 52);
        // One lookup; the window is topped up after it when kTopUp is set.
        // On kRunDone and kRestart, pos is where the events end or where
        // the loop starts again.
        const auto lookup = [&]<bool kTopUp>() -> EventEnd {
            std::uint32_t step =
                kMergedEscapes ? kEventPairs.bitsEscapeInPair[lookahead] : kEventPairs.bits[lookahead];
            std::size_t last = 0;
            if (step != 0) [[likely]] {
                const std::uint32_t givenBack =
                    put_pair<kWeighted, kMergedEscapes>(walk, reader, lookahead, step, window.bits, &last);
                if (givenBack != 0) [[unlikely]] {
                    pos = window_position(window, reader) + std::int32_t(givenBack);
                    return next_event<kRun>(walk, 1) ? EventEnd::kRestart : EventEnd::kRunDone;
                }
            } else {
                step = put_long_code<kWeighted, kMergedEscapes>(walk, reader, lookahead, window.bits, &last);
            }
            lookahead = kTopUp ? advance(window, step) : advance_within(window, step);
            if (next_event<kRun>(walk, last)) return EventEnd::kNext;
            pos = window_position(window, reader);
            return EventEnd::kRunDone;
        };
        for (;;) {
            if (window.next > reader.lastWindow) {
                pos = window_position(window, reader);
                break;
            }
            // Two lookups a turn, only the first topping the window up:
            // the second's bits are in what the first left, which saves a
            // top-up's five instructions every other lookup.
            EventEnd end = lookup.template operator()<true>();
            if (end == EventEnd::kNext) end = lookup.template operator()<false>();
            if (end == EventEnd::kRunDone) return done(pos);
            if (end == EventEnd::kRestart) break;
        }
    }
}

// INTRADC at pos; returns the position after it.
inline std::int32_t read_dc_at(DecoPlayer *player, const BlockReader &reader, std::int16_t *block,
                               std::int32_t pos) {
    std::int32_t d;
    if (pos >= 0 && std::int64_t(std::uint32_t(pos) >> 3) <= reader.lastWindowByte) {
        d = std::int32_t((load_be64(reader.data + (pos >> 3)) << (pos & 7)) >> 56);
    } else {
        player->cursor.bitPos = pos;
        d = std::int32_t(get_bits(player, 8));
    }
    // 255 is not sent by H.263 encoders; it stands for the mid value.
    if (d == 255) d = 128;
    block[0] = std::int16_t(8 * d);
    return pos + 8;
}

// An inter macroblock's coded blocks are read as one run of events; an
// intra macroblock's block by block, as an INTRADC stands between them.
// Read apart, the macroblock's ESCAPEs and bits are added to the tally.
template <bool kIntra, bool kWeighted, bool kMergedEscapes>
bool decode_blocks(DecoPlayer *player, std::int32_t pattern, EscapeTally &tally) {
    const BlockReader reader = block_reader(player);
    const std::int32_t start = player->cursor.bitPos;
    std::int32_t pos = start;
    bool noCode = false;
    if constexpr (kIntra) {
        for (int k = 0; k < 6; ++k) {
            std::int16_t *block = player->cursor.coefBlocks[k];
            pos = read_dc_at(player, reader, block, pos);
            if (pattern & (1 << (5 - k))) {
                pos = decode_events<kWeighted, kIntraBlock, kMergedEscapes>(player, reader, &block, 1, pos, noCode,
                                                                            tally.escapes);
            }
        }
    } else {
        std::int16_t *coded[6];
        int count = 0;
        // Last block first, as they are read from the list's end. Without a
        // jump per block: each block is written at the list's end, which
        // moves on past it only when the block is coded.
        for (int k = 5; k >= 0; --k) {
            coded[count] = player->cursor.coefBlocks[k];
            count += (pattern >> (5 - k)) & 1;
        }
        if (count > 0) {
            pos = decode_events<false, kInterBlocks, kMergedEscapes>(player, reader, coded, count, pos, noCode,
                                                                     tally.escapes);
        }
    }
    player->cursor.bitPos = pos;
    if constexpr (!kMergedEscapes) tally.bits += pos - start;
    return noCode;
}

template <bool kIntra, bool kWeighted>
bool decode_blocks_at_quantiser(DecoPlayer *player, std::int32_t pattern, bool mergedEscapes, EscapeTally &tally) {
    if ((player->quantiser & 31) < kMergedEscapesBelow || mergedEscapes) {
        return decode_blocks<kIntra, kWeighted, true>(player, pattern, tally);
    }
    return decode_blocks<kIntra, kWeighted, false>(player, pattern, tally);
}

template <bool kWeighted, RunShape kRun>
std::int32_t decode_block_at_quantiser(DecoPlayer *player, const BlockReader &reader, std::int16_t *block,
                                       std::int32_t pos, bool &noCode) {
    std::int64_t escapes = 0;
    if (reader.qp < kMergedEscapesBelow) {
        return decode_events<kWeighted, kRun, true>(player, reader, &block, 1, pos, noCode, escapes);
    }
    return decode_events<kWeighted, kRun, false>(player, reader, &block, 1, pos, noCode, escapes);
}

}  // namespace

bool decode_block_coefs(DecoPlayer *player, int k, int inter) {
    const BlockReader reader = block_reader(player);
    std::int16_t *block = player->cursor.coefBlocks[k];
    std::int32_t pos = player->cursor.bitPos;
    bool noCode = false;
    if (inter) {
        pos = decode_block_at_quantiser<false, kInterBlock>(player, reader, block, pos, noCode);
    } else if (player->weightMode == kWeightingOn) {
        pos = decode_block_at_quantiser<true, kIntraBlock>(player, reader, block, pos, noCode);
    } else {
        pos = decode_block_at_quantiser<false, kIntraBlock>(player, reader, block, pos, noCode);
    }
    player->cursor.bitPos = pos;
    return noCode;
}

bool decode_macroblock_coefs(DecoPlayer *player, std::int32_t pattern, bool intra, bool mergedEscapes,
                             EscapeTally &tally) {
    if (!intra) return decode_blocks_at_quantiser<false, false>(player, pattern, mergedEscapes, tally);
    if (player->weightMode == kWeightingOn) {
        return decode_blocks_at_quantiser<true, true>(player, pattern, mergedEscapes, tally);
    }
    return decode_blocks_at_quantiser<true, false>(player, pattern, mergedEscapes, tally);
}

}  // namespace deco
