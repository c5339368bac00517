// The derivation of the lookup tables from the code words, at compile
// time, with the checks that each table holds every code once; the one
// translation unit that does it, as it is the slowest part of the build.
#include "video/code_tables.h"

#include "format/h263_code_words.h"
#include "video/symbol_decoders.h"

namespace deco {

namespace {

// Entry i of a table stands for the look-ahead pattern (i + base) << shift
// of `width` bits.
struct TableShape {
    int skip;   // leading 0 bits read before the look-ahead
    int width;  // look-ahead width in bits
    int base;   // index + base is the pattern's significant part
    int shift;  // pattern bits below the significant part
};

template <std::size_t N>
struct DerivedTable {
    std::array<VlcEntry, N> entries;
    int ambiguous;  // entries that more than one code claims: 0 for a prefix code
    int empty;      // entries that no code claims
};

constexpr int length_of(const char *bits) {
    int n = 0;
    while (bits[n] != '\0') ++n;
    return n;
}

// Each code, after its leading 0 bits are dropped, claims the run of
// entries whose pattern it is a prefix of, if it fits the pattern's
// significant bits; a later code's claim replaces an earlier one's.
template <std::size_t N, std::size_t M>
constexpr DerivedTable<N> derive_table(const CodeWord (&codes)[M], TableShape shape) {
    DerivedTable<N> table{};
    std::array<int, N> claims{};
    for (VlcEntry &entry : table.entries) entry = {-1, 0};
    for (const CodeWord &code : codes) {
        const int total = length_of(code.bits);
        bool leadingZeros = total >= shape.skip;
        for (int i = 0; leadingZeros && i < shape.skip; ++i) leadingZeros = code.bits[i] == '0';
        const int reduced = total - shape.skip;
        if (!leadingZeros || reduced < 1 || reduced > shape.width - shape.shift) continue;
        std::int64_t value = 0;
        for (int i = 0; i < reduced; ++i) value = 2 * value + (code.bits[shape.skip + i] == '1' ? 1 : 0);
        const int spare = shape.width - shape.shift - reduced;
        const std::int64_t first = (value << spare) - shape.base, end = ((value + 1) << spare) - shape.base;
        for (std::int64_t i = first < 0 ? 0 : first; i < end && i < std::int64_t(N); ++i) {
            table.entries[std::size_t(i)] = {code.value, reduced};
            ++claims[std::size_t(i)];
        }
    }
    for (const int count : claims) {
        if (count > 1) ++table.ambiguous;
        if (count == 0) ++table.empty;
    }
    return table;
}

constexpr TableShape kMcbpcIntraShape{0, 9, 0, 3};
constexpr TableShape kMcbpcInterShape{0, 9, 0, 0};
constexpr TableShape kCbpyShape{0, 6, 0, 0};
constexpr TableShape kMvdShapeA{1, 12, 2, 8};
constexpr TableShape kMvdShapeB{1, 12, 32, 2};
constexpr TableShape kMvdShapeC{1, 12, 5, 0};
// MVD codes of up to 10 bits (differences of up to 10 half-pels either
// way) in one table; longer ones are left empty.
constexpr TableShape kMvdShapeShort{0, 10, 0, 0};
// TCOEF codes of up to 10 bits in one table, so that the common codes take
// no branch on their length.
constexpr TableShape kTcoefShapeShort{0, 12, 32, 2};
constexpr TableShape kTcoefShapeLong{0, 12, 8, 0};

constexpr DerivedTable<64> kMcbpcIntraDerived = derive_table<64>(kMcbpcIntraCodes, kMcbpcIntraShape);
constexpr DerivedTable<512> kMcbpcInterDerived = derive_table<512>(kMcbpcInterCodes, kMcbpcInterShape);
constexpr DerivedTable<64> kCbpyDerived = derive_table<64>(kCbpyCodes, kCbpyShape);
constexpr DerivedTable<14> kMvdADerived = derive_table<14>(kMvdCodes, kMvdShapeA);
constexpr DerivedTable<96> kMvdBDerived = derive_table<96>(kMvdCodes, kMvdShapeB);
constexpr DerivedTable<123> kMvdCDerived = derive_table<123>(kMvdCodes, kMvdShapeC);
constexpr DerivedTable<1024> kMvdShortDerived = derive_table<1024>(kMvdCodes, kMvdShapeShort);
constexpr DerivedTable<992> kTcoefShortDerived = derive_table<992>(kTcoefCodes, kTcoefShapeShort);
constexpr DerivedTable<120> kTcoefLongDerived = derive_table<120>(kTcoefCodes, kTcoefShapeLong);

}  // namespace

constexpr std::array<VlcEntry, 64> kMcbpcIntraTable = kMcbpcIntraDerived.entries;
constexpr std::array<VlcEntry, 512> kMcbpcInterTable = kMcbpcInterDerived.entries;
constexpr std::array<VlcEntry, 64> kCbpyTable = kCbpyDerived.entries;
constexpr std::array<VlcEntry, 14> kMvdTableA = kMvdADerived.entries;
constexpr std::array<VlcEntry, 96> kMvdTableB = kMvdBDerived.entries;
constexpr std::array<VlcEntry, 123> kMvdTableC = kMvdCDerived.entries;
constexpr std::array<VlcEntry, 992> kTcoefTableShort = kTcoefShortDerived.entries;
constexpr std::array<VlcEntry, 120> kTcoefTableLong = kTcoefLongDerived.entries;

// Every pattern has exactly one code, apart from the patterns that begin
// with no code: 000000 of intra MCBPC (whose stuffing is longer than its
// look-ahead and is read apart), 000000000 of inter MCBPC, 000000 and
// 000001 of CBPY. The one-bit MCBPC code and CBPY's 11 fill the upper
// halves and quarter.
static_assert(kMcbpcIntraDerived.ambiguous == 0 && kMcbpcIntraDerived.empty == 1 && kMcbpcIntraTable[0].length == 0);
static_assert(kMcbpcInterDerived.ambiguous == 0 && kMcbpcInterDerived.empty == 1 && kMcbpcInterTable[0].length == 0);
static_assert(kCbpyDerived.ambiguous == 0 && kCbpyDerived.empty == 2 && kCbpyTable[0].length == 0 &&
              kCbpyTable[1].length == 0);
static_assert(kMcbpcIntraTable[32].value == 3 && kMcbpcIntraTable[63].length == 1 && kMcbpcInterTable[256].value == 0 &&
              kMcbpcInterTable[511].length == 1 && kMcbpcInterTable[1].value == kMcbpcStuffing &&
              kCbpyTable[48].value == 0 && kCbpyTable[63].length == 2);
static_assert(kMvdADerived.ambiguous == 0 && kMvdBDerived.ambiguous == 0 && kMvdCDerived.ambiguous == 0 &&
              kMvdADerived.empty == 0 && kMvdBDerived.empty == 0 && kMvdCDerived.empty == 0);
static_assert(kMvdShortDerived.ambiguous == 0);
static_assert(kTcoefShortDerived.ambiguous == 0 && kTcoefLongDerived.ambiguous == 0 &&
              kTcoefShortDerived.empty == 0 && kTcoefLongDerived.empty == 0);

constexpr std::array<ShortCode, 1024> kMvdShort = [] {
    std::array<ShortCode, 1024> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const VlcEntry &entry = kMvdShortDerived.entries[i];
        table[i] = entry.length == 0 ? ShortCode{0, 0}
                                     : ShortCode{std::int8_t(entry.value), std::uint8_t(entry.length)};
    }
    return table;
}();

static_assert(kMvdShort[512].value == 0 && kMvdShort[512].length == 1 && kMvdShort[0x030].length == 7 &&
              kMvdShort[0x016].length == 10 && kMvdShort[0x011].length == 0);

constexpr std::array<InterHeaderCodes, 2048> kInterHeaderCodes = [] {
    std::array<InterHeaderCodes, 2048> table{};
    for (std::uint32_t b = 0; b < table.size(); ++b) {
        const VlcEntry &mcbpc = kMcbpcInterTable[b >> (kInterHeaderLookahead - 9)];
        if (mcbpc.length == 0 || mcbpc.value == kMcbpcStuffing) continue;
        const std::uint32_t rest = (b << mcbpc.length) & 2047;
        const VlcEntry &cbpy = kCbpyTable[rest >> (kInterHeaderLookahead - 6)];
        if (cbpy.length == 0 || mcbpc.length + cbpy.length > kInterHeaderLookahead) continue;
        table[b] = {std::uint8_t(mcbpc.value), std::uint8_t(cbpy.value), std::uint8_t(mcbpc.length + cbpy.length), 0};
    }
    return table;
}();

// 1 (INTER, CBPC 0) and 11 (CBPY 0); 011 (INTERQ) and 0011 (CBPY 15);
// 00000 is no MCBPC code.
static_assert(kInterHeaderCodes[0x700].length == 3 && kInterHeaderCodes[0x700].mcbpc == 0 &&
              kInterHeaderCodes[0x700].cbpy == 0 && kInterHeaderCodes[0x330].length == 7 &&
              kInterHeaderCodes[0x330].mcbpc == 1 && kInterHeaderCodes[0x330].cbpy == 15 &&
              kInterHeaderCodes[0x000].length == 0);

namespace {

// The event whose code and sign bit lie in the first `room` bits of the
// 12-bit pattern b (its later bits may be anything): none for ESCAPE, for no
// code, and where code and sign do not fit.
struct ShortEvent {
    bool found;
    int bits;  // code and sign
    int run, level, last;
};

constexpr ShortEvent short_event(std::uint32_t b, int room) {
    if (b < 8) return {};
    const VlcEntry &entry = tcoef_entry(b);
    if (entry.value == kTcoefEscape || entry.length + 1 > room) return {};
    const bool negative = ((b >> (11 - entry.length)) & 1) != 0;
    const int magnitude = entry.value & 15;
    return {true, entry.length + 1, (entry.value >> 4) & 0xFF, negative ? -magnitude : magnitude, entry.value >> 12};
}

}  // namespace

static_assert(tcoef_entry(kEscapePrefix << 5).value == kTcoefEscape && tcoef_entry(kEscapePrefix << 5).length == 7);

constexpr EventPairs kEventPairs = [] {
    EventPairs table{};
    for (std::uint32_t b = 0; b < 4096; ++b) {
        if ((b >> 5) == kEscapePrefix) {
            table.bitsEscapeInPair[b] = kLongestEvent;
            continue;
        }
        const ShortEvent first = short_event(b, 12);
        if (!first.found) continue;
        ShortEvent second{};
        if (!first.last) second = short_event((b << first.bits) & 0xFFF, 12 - first.bits);
        const ShortEvent &lastOne = second.found ? second : first;
        table.bits[b] = std::uint8_t(first.bits + (second.found ? second.bits : 0));
        table.bitsEscapeInPair[b] = table.bits[b];
        table.events[b] = {std::uint8_t(first.run + 1), std::uint8_t(second.found ? second.run + 1 : 0),
                           std::uint8_t(first.level + 16), std::uint8_t(lastOne.level + 16 + 32 * lastOne.last)};
    }
    for (std::size_t f = 0; f < 128; ++f) {
        table.events[kEscapedEventsAt + f] = {std::uint8_t((f & 63) + 1), 0, 16, std::uint8_t(16 + 32 * (f >> 6))};
    }
    for (int p = 0; p < 64; ++p) table.rasterAfter[p + 1] = kZigzag[p];
    return table;
}();

// 10 0 (RUN 0, LEVEL 1) and 110 1 (RUN 1, LEVEL -1), then anything.
static_assert(kEventPairs.bits[0x9A0] == 7 && kEventPairs.events[0x9A0].firstRun == 1 &&
              kEventPairs.events[0x9A0].secondRun == 2 && kEventPairs.events[0x9A0].firstLevel == 17 &&
              kEventPairs.events[0x9A0].secondLevelLast == 15);
// 0111 1 (LAST, RUN 0, LEVEL -1) ends the entry; ESCAPE is read apart or
// takes its 22 bits with its fields left to the window; a 12-bit code has
// no entry.
static_assert(kEventPairs.bits[0x78F] == 5 && kEventPairs.bitsEscapeInPair[0x78F] == 5 &&
              kEventPairs.events[0x78F].secondLevelLast == 15 + 32);
// An escaped event of RUN 5 with LAST, and of RUN 63 without.
static_assert(kEventPairs.events[kEscapedEventsAt + 64 + 5].firstRun == 6 &&
              kEventPairs.events[kEscapedEventsAt + 64 + 5].secondLevelLast == 16 + 32 &&
              kEventPairs.events[kEscapedEventsAt + 63].firstRun == 64 &&
              kEventPairs.events[kEscapedEventsAt + 63].secondRun == 0 &&
              kEventPairs.events[kEscapedEventsAt + 63].secondLevelLast == 16);
static_assert(kEventPairs.rasterAfter[1] == 0 && kEventPairs.rasterAfter[3] == 8 && kEventPairs.rasterAfter[64] == 63);
static_assert(kEventPairs.bits[0x060] == 0 && kEventPairs.bitsEscapeInPair[0x060] == kLongestEvent &&
              kEventPairs.events[0x060].firstRun == 0 && kEventPairs.bits[0x050] == 0 &&
              kEventPairs.bitsEscapeInPair[0x050] == 0);

}  // namespace deco
