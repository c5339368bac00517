// Constants of the exported fast inverse transforms, laid out once for the
// multiply-and-add instructions so that the portable code and every SIMD
// version read the same figures.
#pragma once
#include <cstdint>

namespace deco {

// W1..W7 of each row group: 2^14 * sqrt(2) * cos(k*pi/16), scaled by the
// column factor of the rows that use the group, so the column pass can work
// with tangents alone.
inline constexpr std::int16_t kIdctRowW[4][7] = {
    {22725, 21407, 19266, 16384, 12873, 8867, 4520},
    {31521, 29692, 26722, 22725, 17855, 12299, 6270},
    {29692, 27969, 25172, 21407, 16819, 11585, 5906},
    {26722, 25172, 22654, 19266, 15137, 10426, 5315},
};

// Rows i and 8 - i share a scale factor.
inline constexpr int kIdctRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// Added to every 32-bit row sum before the shift. Row 0's 2^16 becomes the
// +32 that rounds the column pass's final shift by 6; the others offset the
// average error that each row's scale brings.
inline constexpr std::int32_t kIdctRowBias[8] = {65536, 3597, 2260, 1203, 0, 120, 512, 512};

// Column pass: tan(pi/16), tan(2pi/16), tan(3pi/16) - 1 in 1/65536 units and
// cos(4pi/16) in 1/32768 units.
inline constexpr std::int16_t kIdctT1 = 13036;
inline constexpr std::int16_t kIdctT2 = 27146;
inline constexpr std::int16_t kIdctT3 = -21746;
inline constexpr std::int16_t kIdctC4 = 23170;

// Row coefficients for 16-bit pair multiply-and-add. Per group four vectors
// of eight words, one per input pair: (x0,x2), (x4,x6), (x1,x3), (x5,x7).
// Words 0..3 of a vector give the pair's share of outputs 0 and 1 (a0, a1 or
// b0, b1), words 4..7 its share of outputs 2 and 3. A 64-bit version loads
// either half; a 128-bit version the whole vector.
enum IdctPair { kPairX0X2, kPairX4X6, kPairX1X3, kPairX5X7 };

struct alignas(16) IdctMaddRows {
    std::int16_t coef[4][4][8];
};

constexpr IdctMaddRows make_idct_madd_rows() {
    IdctMaddRows t{};
    for (int g = 0; g < 4; ++g) {
        const std::int16_t *w = kIdctRowW[g];
        const std::int16_t w1 = w[0], w2 = w[1], w3 = w[2], w4 = w[3], w5 = w[4], w6 = w[5], w7 = w[6];
        const std::int16_t v[4][8] = {
            {w4, w2, w4, w6, w4, std::int16_t(-w6), w4, std::int16_t(-w2)},
            {w4, w6, std::int16_t(-w4), std::int16_t(-w2), std::int16_t(-w4), w2, w4, std::int16_t(-w6)},
            {w1, w3, w3, std::int16_t(-w7), w5, std::int16_t(-w1), w7, std::int16_t(-w5)},
            {w5, w7, std::int16_t(-w1), std::int16_t(-w5), w7, w3, w3, std::int16_t(-w1)},
        };
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 8; ++k) t.coef[g][p][k] = v[p][k];
    }
    return t;
}

inline constexpr IdctMaddRows kIdctMaddRows = make_idct_madd_rows();

// Row bias repeated for four 32-bit lanes.
struct alignas(16) IdctRowBiasLanes {
    std::int32_t lanes[8][4];
};

constexpr IdctRowBiasLanes make_idct_row_bias_lanes() {
    IdctRowBiasLanes t{};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) t.lanes[i][k] = kIdctRowBias[i];
    return t;
}

inline constexpr IdctRowBiasLanes kIdctRowBiasLanes = make_idct_row_bias_lanes();

// Column constants repeated for eight 16-bit lanes.
struct alignas(16) IdctColumnConstants {
    std::int16_t t1[8], t2[8], t3[8], c4[8];
};

inline constexpr IdctColumnConstants kIdctColumnConstants = {
    {kIdctT1, kIdctT1, kIdctT1, kIdctT1, kIdctT1, kIdctT1, kIdctT1, kIdctT1},
    {kIdctT2, kIdctT2, kIdctT2, kIdctT2, kIdctT2, kIdctT2, kIdctT2, kIdctT2},
    {kIdctT3, kIdctT3, kIdctT3, kIdctT3, kIdctT3, kIdctT3, kIdctT3, kIdctT3},
    {kIdctC4, kIdctC4, kIdctC4, kIdctC4, kIdctC4, kIdctC4, kIdctC4, kIdctC4},
};

}  // namespace deco
