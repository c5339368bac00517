#include "dsp/exact_idct.h"

#include <cstring>

#include "dsp/exact_idct_lines.h"

namespace deco {

namespace {

// The arithmetic wraps in 32 bits, as the transform is defined to, so it is
// done on unsigned values and only the final shifts are signed.
struct LineSums {
    std::uint32_t s[8];
};

inline LineSums line_sums(std::int32_t x0, std::int32_t x1, std::int32_t x2, std::int32_t x3,
                          std::int32_t x4, std::int32_t x5, std::int32_t x6, std::int32_t x7,
                          std::int32_t rounding) {
    const std::uint32_t u1 = std::uint32_t(x1), u2 = std::uint32_t(x2), u3 = std::uint32_t(x3);
    const std::uint32_t u5 = std::uint32_t(x5), u6 = std::uint32_t(x6), u7 = std::uint32_t(x7);
    const std::uint32_t e0 = std::uint32_t(x0 + x4 + rounding) << 14;
    const std::uint32_t e1 = std::uint32_t(x0 - x4 + rounding) << 14;
    const std::uint32_t f0 = kIdctC2 * u2 + kIdctC6 * u6;
    const std::uint32_t f1 = kIdctC6 * u2 - kIdctC2 * u6;
    const std::uint32_t a0 = e0 + f0, a3 = e0 - f0, a1 = e1 + f1, a2 = e1 - f1;
    const std::uint32_t b0 = kIdctC1 * u1 + kIdctC3 * u3 + kIdctC5 * u5 + kIdctC7 * u7;
    const std::uint32_t b1 = kIdctC3 * u1 - kIdctC7 * u3 - kIdctC1 * u5 - kIdctC5 * u7;
    const std::uint32_t b2 = kIdctC5 * u1 - kIdctC1 * u3 + kIdctC7 * u5 + kIdctC3 * u7;
    const std::uint32_t b3 = kIdctC7 * u1 - kIdctC5 * u3 + kIdctC3 * u5 - kIdctC1 * u7;
    return {{a0 + b0, a1 + b1, a2 + b2, a3 + b3, a3 - b3, a2 - b2, a1 - b1, a0 - b0}};
}

inline std::int16_t low16(std::int32_t v) { return std::int16_t(v); }

// Vertical pass over column j: elements j, j + 8, ..., j + 56.
inline void column_pass(std::int16_t *block, int j) {
    std::int16_t *c = block + j;
    if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
        const std::int16_t dc = low16(c[0] * 8);
        for (int i = 0; i < 8; ++i) c[8 * i] = dc;
        return;
    }
    const LineSums sums = line_sums(c[0], c[8], c[16], c[24], c[32], c[40], c[48], c[56], 0);
    for (int i = 0; i < 8; ++i) c[8 * i] = low16(std::int32_t(sums.s[i] + 1024) >> 11);
}

inline bool high_seven_zero(const std::int16_t *line) {
    return (line[1] | line[2] | line[3] | line[4] | line[5] | line[6] | line[7]) == 0;
}

inline bool rows_below_first_zero(const std::int16_t *block) {
    std::uint64_t any = 0;
    for (int i = 0; i < 14; ++i) {
        std::uint64_t word;
        std::memcpy(&word, block + 8 + 4 * i, sizeof word);
        any |= word;
    }
    return any == 0;
}

// Horizontal pass over row i: elements 8i .. 8i + 7.
inline void row_pass(std::int16_t *row) {
    if (high_seven_zero(row)) {
        const std::int16_t dc = low16((row[0] + 32) >> 6);
        for (int i = 0; i < 8; ++i) row[i] = dc;
        return;
    }
    const LineSums sums = line_sums(row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], 32);
    for (int i = 0; i < 8; ++i) row[i] = low16(std::int32_t(sums.s[i]) >> 20);
}

}  // namespace

void exact_idct(std::int16_t *block) {
    // Rows 1..7 all zero (flat and first-row-only blocks, the most common in
    // intra pictures): every column takes its shortcut, so all eight rows
    // come out equal and one row pass serves them all.
    if (rows_below_first_zero(block)) {
        for (int j = 0; j < 8; ++j) block[j] = low16(block[j] * 8);
        row_pass(block);
        for (int i = 1; i < 8; ++i) std::memcpy(block + 8 * i, block, 8 * sizeof *block);
        return;
    }
    for (int j = 0; j < 8; ++j) column_pass(block, j);
    for (int i = 0; i < 8; ++i) row_pass(block + 8 * i);
}

}  // namespace deco
