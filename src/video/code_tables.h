// The lookup tables of the symbol decoders and of the coefficient reader.
// They are derived from the code words, and checked, once, in
// code_tables.cpp; this header only declares them, and defines the zigzag
// scan. Entry i of a VLC table stands for a look-ahead pattern of the
// table's shape (see there) and holds the code that is a prefix of it:
// {value, length}, with the length counted after the leading 0 bits read
// before the look-ahead. Patterns that no code starts are {-1, 0}.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace deco {

struct VlcEntry {
    std::int32_t value;
    std::int32_t length;
};

// MCBPC of intra pictures, by the 9-bit look-ahead shifted right by 3, and
// of inter pictures, by the 9-bit look-ahead; CBPY by the 6-bit look-ahead.
// Every code has its entries, the one-bit and two-bit ones too, so that the
// common codes take no branch: whether a macroblock has chroma or luma
// blocks is a coin toss to the branch predictor.
extern const std::array<VlcEntry, 64> kMcbpcIntraTable;
extern const std::array<VlcEntry, 512> kMcbpcInterTable;
extern const std::array<VlcEntry, 64> kCbpyTable;
// MVD after its leading 0 bit, by the 12-bit look-ahead: (v >> 8) - 2 for
// v >= 512, (v >> 2) - 32 for v >= 128, v - 5 below.
extern const std::array<VlcEntry, 14> kMvdTableA;
extern const std::array<VlcEntry, 96> kMvdTableB;
extern const std::array<VlcEntry, 123> kMvdTableC;

// The short MVD codes in 2 KB: value and length of each 10-bit look-ahead,
// length 0 where a longer code begins.
struct ShortCode {
    std::int8_t value;
    std::uint8_t length;
};

extern const std::array<ShortCode, 1024> kMvdShort;

// MCBPC of inter pictures and the CBPY after it, by the 11-bit look-ahead
// after COD, where both codes lie in it: one lookup instead of two on the
// chain of a macroblock header. Length 0 where they do not, for stuffing
// and for no code.
struct InterHeaderCodes {
    std::uint8_t mcbpc, cbpy, length, unused;
};

inline constexpr int kInterHeaderLookahead = 11;
extern const std::array<InterHeaderCodes, 2048> kInterHeaderCodes;

// TCOEF without its sign bit by the 12-bit look-ahead: (b >> 2) - 32 for
// b >= 128, b - 8 below.
extern const std::array<VlcEntry, 992> kTcoefTableShort;
extern const std::array<VlcEntry, 120> kTcoefTableLong;

// The TCOEF code that begins the 12-bit look-ahead b, for 8 <= b < 4096.
constexpr const VlcEntry &tcoef_entry(std::uint32_t b) {
    if (b >= 128) return kTcoefTableShort[(b >> 2) - 32];
    return kTcoefTableLong[b - 8];
}

// Most events are short: two of them often lie in one 12-bit look-ahead, and
// then one lookup gives both, with their signs. Tables with an entry per
// look-ahead. The first two, 4 KB each, hold what the next lookup waits
// for: the bits the entry's events take with their sign bits, 0 where the
// look-ahead begins with no code or with a code whose sign bit lies beyond
// it; where it begins with ESCAPE, `bits` holds 0 (the escaped event is
// read apart) and `bitsEscapeInPair` the escaped event's 22 bits. The third,
// 16 KB, holds the events in four bytes, each read with one load: RUN + 1
// of the first event, RUN + 1 of the second (0 without one), the first's
// LEVEL + 16, and the second's LEVEL + 16 with the LAST of the entry's last
// event in bit 5. A second event only follows a first one without LAST;
// without one, the "second" is the first again. An ESCAPE look-ahead's
// own entry is not read: apart, ESCAPE has no pair entry, and merged, its
// escaped event's entry takes the place of it.
// After the 4096 entries of the look-aheads come 128 for the escaped event
// of an ESCAPE read merged, by its LAST and RUN (LAST x 64 + RUN): RUN + 1,
// no second event, and LAST in bit 5 of the second level, whose LEVEL is 0.
struct EventPair {
    std::uint8_t firstRun, secondRun, firstLevel, secondLevelLast;
};

// The zigzag scan: scan position to raster index 8 x row + column.
inline constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// `rasterAfter` is the zigzag scan by scan position + 1, as an event's
// place is the count of scan positions passed with it. It lies in the same
// record as the entries, so that the event loop reaches both from one
// address: held apart, its address took a register of its own, which the
// loop has none left for, and was loaded again at every lookup.
struct EventPairs {
    std::array<std::uint8_t, 4096> bits;
    std::array<std::uint8_t, 4096> bitsEscapeInPair;
    std::array<EventPair, 4096 + 128> events;
    std::array<std::uint8_t, 65> rasterAfter;
};

// Where the entries of the escaped events begin.
inline constexpr std::size_t kEscapedEventsAt = 4096;

// ESCAPE, 0000011, as the first seven bits of a 12-bit look-ahead.
inline constexpr std::uint32_t kEscapePrefix = 3;
// Bits an event takes at most: ESCAPE, LAST, RUN and an 8-bit LEVEL.
inline constexpr std::uint32_t kLongestEvent = 22;

extern const EventPairs kEventPairs;

}  // namespace deco
