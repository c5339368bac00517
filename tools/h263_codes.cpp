/*
 * Expands the shared lists of bit-string code words into flat tables of 8192 entries, so that one
 * 13-bit peek finds both the value and the length of a code. Each accessor builds its table on the
 * first call and returns the same one afterwards; read_vlc works on whichever table it is given.
 */
#include "h263_codes.h"

#include <cstring>

#include "format/h263_code_words.h"

namespace dtool {

namespace {

// The tool's values from the shared code lists: CBPY as the intra column
// lists it, TCOEF packed as last << 12 | run << 6 | level.
int mcbpc_value(std::int32_t value) { return value; }
// Flips all four pattern bits, so a listed 0 becomes 15; walk_macroblocks flips them back for
// inter macroblocks.
int cbpy_value(std::int32_t value) { return value ^ 15; }
int mvd_value(std::int32_t value) { return value; }
int tcoef_value(std::int32_t value) {
    if (value == 7167) return kTcoefEscape;
    // The list packs last x 4096 + run x 16 + level: 4129 gives last 1, run 2, level 1.
    const int last = value / 4096, run = (value % 4096) / 16, level = value % 16;
    return last << 12 | run << 6 | level;
}

template <std::size_t N>
VlcTable build_table(const deco::CodeWord (&codes)[N], int (*value_of)(std::int32_t)) {
    VlcTable table;
    for (auto &e : table.entries) e = {kVlcNoCode, 0};
    for (const deco::CodeWord &c : codes) {
        int length = static_cast<int>(std::strlen(c.bits));
        std::uint32_t code = 0;
        for (int i = 0; i < length; ++i) code = (code << 1) | (c.bits[i] == '1');
        // A short code owns every entry that begins with it: 011 fills 1024 entries from 3072.
        // Codes must not exceed 13 bits.
        std::uint32_t first = code << (13 - length);
        std::uint32_t count = 1u << (13 - length);
        for (std::uint32_t k = 0; k < count; ++k) {
            table.entries[first + k] = {static_cast<std::int16_t>(value_of(c.value)), static_cast<std::uint8_t>(length)};
        }
    }
    return table;
}

}  // namespace

const VlcTable &mcbpc_intra_table() {
    static const VlcTable table = build_table(deco::kMcbpcIntraCodes, mcbpc_value);
    return table;
}
const VlcTable &mcbpc_inter_table() {
    static const VlcTable table = build_table(deco::kMcbpcInterCodes, mcbpc_value);
    return table;
}
const VlcTable &cbpy_table() {
    static const VlcTable table = build_table(deco::kCbpyCodes, cbpy_value);
    return table;
}
const VlcTable &mvd_table() {
    static const VlcTable table = build_table(deco::kMvdCodes, mvd_value);
    return table;
}
const VlcTable &tcoef_table() {
    static const VlcTable table = build_table(deco::kTcoefCodes, tcoef_value);
    return table;
}

int read_vlc(BitReader &r, const VlcTable &table) {
    const VlcEntry &e = table.entries[peek_bits(r, 13)];
    if (e.value == kVlcNoCode) return kVlcNoCode;
    skip_bits(r, e.length);
    return e.value;
}

}  // namespace dtool
