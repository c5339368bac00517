// Lookup tables of the symbol decoders, derived at compile time from the
// code words. Entry i of a table stands for the look-ahead pattern
// (i + base) << shift of `width` bits and holds the code that is a prefix of
// it: {value, length}, with the length counted after `skip` leading 0 bits.
// Patterns that no code starts are {-1, 0}.
#pragma once
#include <array>
#include <cstdint>

#include "format/h263_code_words.h"

namespace deco {

struct VlcEntry {
    std::int32_t value;
    std::int32_t length;
};

struct TableShape {
    int skip;   // leading 0 bits read before the look-ahead
    int width;  // look-ahead width in bits
    int base;   // index + base is the pattern's significant part
    int shift;  // pattern bits below the significant part
};

namespace code_tables_detail {

constexpr int length_of(const char *bits) {
    int n = 0;
    while (bits[n] != '\0') ++n;
    return n;
}

// Whether the code, after its leading 0 bits are dropped, is a prefix of
// the pattern and fits the pattern's significant bits.
constexpr bool code_matches(const char *bits, const TableShape &shape, std::uint32_t pattern) {
    const int total = length_of(bits);
    for (int i = 0; i < shape.skip; ++i) {
        if (i >= total || bits[i] != '0') return false;
    }
    const int reduced = total - shape.skip;
    if (reduced < 1 || reduced > shape.width - shape.shift) return false;
    for (int i = 0; i < reduced; ++i) {
        const std::uint32_t bit = (pattern >> (shape.width - 1 - i)) & 1;
        if (bit != std::uint32_t(bits[shape.skip + i] == '1')) return false;
    }
    return true;
}

}  // namespace code_tables_detail

template <std::size_t N, std::size_t M>
constexpr std::array<VlcEntry, N> derive_table(const CodeWord (&codes)[M], TableShape shape) {
    std::array<VlcEntry, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::uint32_t pattern = std::uint32_t(int(i) + shape.base) << shape.shift;
        table[i] = {-1, 0};
        for (const CodeWord &code : codes) {
            if (code_tables_detail::code_matches(code.bits, shape, pattern)) {
                table[i] = {code.value, code_tables_detail::length_of(code.bits) - shape.skip};
            }
        }
    }
    return table;
}

// The number of entries that more than one code claims; 0 for a prefix code.
template <std::size_t N, std::size_t M>
constexpr int ambiguous_entries(const CodeWord (&codes)[M], TableShape shape) {
    int count = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::uint32_t pattern = std::uint32_t(int(i) + shape.base) << shape.shift;
        int matches = 0;
        for (const CodeWord &code : codes) {
            if (code_tables_detail::code_matches(code.bits, shape, pattern)) ++matches;
        }
        if (matches > 1) ++count;
    }
    return count;
}

template <std::size_t N>
constexpr int empty_entries(const std::array<VlcEntry, N> &table) {
    int count = 0;
    for (const VlcEntry &entry : table) {
        if (entry.length == 0) ++count;
    }
    return count;
}

inline constexpr TableShape kMcbpcIntraShape{0, 9, 0, 3};
inline constexpr TableShape kMcbpcInterShape{0, 9, 0, 0};
inline constexpr TableShape kCbpyShape{0, 6, 0, 0};
inline constexpr TableShape kMvdShapeA{1, 12, 2, 8};
inline constexpr TableShape kMvdShapeB{1, 12, 32, 2};
inline constexpr TableShape kMvdShapeC{1, 12, 5, 0};
// MVD codes of up to 10 bits (differences of up to 10 half-pels either
// way) in one table; longer ones are left empty.
inline constexpr TableShape kMvdShapeShort{0, 10, 0, 0};
// TCOEF codes of up to 10 bits in one table, so that the common codes take
// no branch on their length.
inline constexpr TableShape kTcoefShapeShort{0, 12, 32, 2};
inline constexpr TableShape kTcoefShapeLong{0, 12, 8, 0};

inline constexpr auto kMcbpcIntraTable = derive_table<32>(kMcbpcIntraCodes, kMcbpcIntraShape);
inline constexpr auto kMcbpcInterTable = derive_table<256>(kMcbpcInterCodes, kMcbpcInterShape);
inline constexpr auto kCbpyTable = derive_table<48>(kCbpyCodes, kCbpyShape);
inline constexpr auto kMvdTableA = derive_table<14>(kMvdCodes, kMvdShapeA);
inline constexpr auto kMvdTableB = derive_table<96>(kMvdCodes, kMvdShapeB);
inline constexpr auto kMvdTableC = derive_table<123>(kMvdCodes, kMvdShapeC);
inline constexpr auto kMvdTableShort = derive_table<1024>(kMvdCodes, kMvdShapeShort);
inline constexpr auto kTcoefTableShort = derive_table<992>(kTcoefCodes, kTcoefShapeShort);
inline constexpr auto kTcoefTableLong = derive_table<120>(kTcoefCodes, kTcoefShapeLong);

// Every pattern has exactly one code, apart from the patterns that begin
// with no code: 000000 of intra MCBPC, 000000000 of inter MCBPC, 000000 and
// 000001 of CBPY.
static_assert(empty_entries(kMcbpcIntraTable) == 1 && kMcbpcIntraTable[0].length == 0);
static_assert(empty_entries(kMcbpcInterTable) == 1 && kMcbpcInterTable[0].length == 0);
static_assert(empty_entries(kCbpyTable) == 2 && kCbpyTable[0].length == 0 && kCbpyTable[1].length == 0);
static_assert(empty_entries(kMvdTableA) == 0 && empty_entries(kMvdTableB) == 0 &&
              empty_entries(kMvdTableC) == 0);
static_assert(empty_entries(kTcoefTableShort) == 0 && empty_entries(kTcoefTableLong) == 0);
static_assert(ambiguous_entries<32>(kMcbpcIntraCodes, kMcbpcIntraShape) == 0);
static_assert(ambiguous_entries<256>(kMcbpcInterCodes, kMcbpcInterShape) == 0);
static_assert(ambiguous_entries<48>(kCbpyCodes, kCbpyShape) == 0);
static_assert(ambiguous_entries<14>(kMvdCodes, kMvdShapeA) == 0);
static_assert(ambiguous_entries<96>(kMvdCodes, kMvdShapeB) == 0);
static_assert(ambiguous_entries<123>(kMvdCodes, kMvdShapeC) == 0);
static_assert(ambiguous_entries<992>(kTcoefCodes, kTcoefShapeShort) == 0);
static_assert(ambiguous_entries<120>(kTcoefCodes, kTcoefShapeLong) == 0);

}  // namespace deco
