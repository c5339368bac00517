// Decoders of the variable-length symbols of the macroblock and block layers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "bitstream/bit_reader.h"
#include "deco/deco.h"
#include "video/code_tables.h"

namespace deco {

constexpr std::int32_t kMcbpcStuffing = 255;
constexpr std::int32_t kTcoefEscape = 7167;
constexpr std::int32_t kNoCode = -1;

// Each symbol through the channel's checked reads. Test seams, for the tests
// only, apart from read_tcoef, which the coefficient reader also takes near
// the end of a unit; the macroblock layer reads the others through the
// templates below.
// MCBPC: type + 16 x CBPC, 255 for stuffing, -1 for no code.
std::int32_t read_mcbpc_i(DecoPlayer *player);
std::int32_t read_mcbpc_p(DecoPlayer *player);
// CBPY, inter column: 0..15, or -1.
std::int32_t read_cbpy(DecoPlayer *player);
// MVD: the difference in half-pels modulo 64, 0..63.
std::int32_t read_mvd(DecoPlayer *player);
// TCOEF without its sign bit: 4096 x LAST + 16 x RUN + |LEVEL|, 7167 for
// ESCAPE, -1 when the next nine bits are 0.
std::int32_t read_tcoef(DecoPlayer *player);

// Where the macroblock-layer decoders read: the channel's checked reader,
// or a window on a stretch of the unit known to end at least 8 bytes
// before the data does, read without checks and kept in registers.
// mvdNoCode is set by an MVD pattern that is no code, on the rare path that
// decodes it, so the common codes pay nothing for the check.
struct CheckedBits {
    DecoPlayer *player;
    bool mvdNoCode = false;
};
// InsideBits holds the 64 bits from the byte of `start` on, moved left by
// start & 7, so at least 57 of them are the stream's; a macroblock header
// of one vector (42 bits at most) takes its symbols from that one load by
// shifts alone, and the load of the next window waits only when `used`
// passes 44, the most that leaves room for a 13-bit look-ahead. Loading at
// each symbol's position would put a load on the chain from one symbol to
// the next.
struct InsideBits {
    const std::uint8_t *data;
    std::int32_t start;
    std::uint64_t window;
    std::int32_t used = 0;
    bool mvdNoCode = false;
};

inline InsideBits inside_bits_at(const std::uint8_t *data, std::int32_t pos) {
    return {data, pos, load_be64(data + (pos >> 3)) << (pos & 7)};
}

inline std::int32_t position(const InsideBits &b) { return b.start + b.used; }

inline std::uint32_t show(const CheckedBits &b, int n) { return show_bits(b.player, n); }
inline void skip(CheckedBits &b, int n) { skip_bits(b.player, n); }
inline std::uint32_t show(const InsideBits &b, int n) { return std::uint32_t((b.window << b.used) >> (64 - n)); }
inline void skip(InsideBits &b, int n) {
    b.used += n;
    if (b.used > 44) [[unlikely]] b = inside_bits_at(b.data, position(b));
}

template <class Bits>
inline std::int32_t take(Bits &b, const VlcEntry &entry) {
    skip(b, entry.length);
    return entry.value;
}

// Both MCBPC sets share stuffing (0000 0000 1), which is rare and read
// apart (the intra table's look-ahead is too short for it); the rest is
// looked up by the nine look-ahead bits shifted to the table's index.
template <class Bits>
inline std::int32_t mcbpc_from(Bits &b, const VlcEntry *table, int indexShift) {
    const std::uint32_t v = show(b, 9);
    if (v == 1) {
        skip(b, 9);
        return kMcbpcStuffing;
    }
    return take(b, table[v >> indexShift]);
}

template <class Bits>
inline std::int32_t mcbpc_i_from(Bits &b) { return mcbpc_from(b, kMcbpcIntraTable.data(), 3); }
template <class Bits>
inline std::int32_t mcbpc_p_from(Bits &b) { return mcbpc_from(b, kMcbpcInterTable.data(), 0); }

template <class Bits>
inline std::int32_t cbpy_from(Bits &b) { return take(b, kCbpyTable[show(b, 6)]); }

// MCBPC of an inter picture and CBPY from one lookup, where both lie in
// the window's next 11 bits: the header's chain of dependent lookups is
// one shorter (2-3 % on streams of many coded macroblocks of few
// coefficients). False, with nothing taken, for longer pairs, stuffing and
// no code, which the two lookups decode.
inline bool inter_header_codes_from(InsideBits &b, std::int32_t *mcbpc, std::int32_t *cbpy) {
    const InterHeaderCodes codes = kInterHeaderCodes[show(b, kInterHeaderLookahead)];
    if (codes.length == 0) return false;
    skip(b, codes.length);
    *mcbpc = codes.mcbpc;
    *cbpy = codes.cbpy;
    return true;
}

template <class Bits>
inline std::int32_t mvd_from(Bits &b) {
    // Away from the end of the unit the short codes, most differences, take
    // one lookup; the checked reads keep the path below, which also decides
    // what is read past the end.
    if constexpr (std::is_same_v<Bits, InsideBits>) {
        const ShortCode code = kMvdShort[show(b, 10)];
        if (code.length != 0) {
            skip(b, code.length);
            return code.value;
        }
    }
    const std::uint32_t first = show(b, 1);
    skip(b, 1);
    if (first != 0) return 0;
    const std::uint32_t v = show(b, 12);
    if (v >= 512) return take(b, kMvdTableA[(v >> 8) - 2]);
    if (v >= 128) return take(b, kMvdTableB[(v >> 2) - 32]);
    // Patterns 0..4 are no code; they take the entries of 5..9.
    if (v < 5) b.mvdNoCode = true;
    return take(b, kMvdTableC[v >= 5 ? v - 5 : v]);
}

}  // namespace deco
