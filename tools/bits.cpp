/*
 * Reads and writes bit fields through a position counted in bits: byte pos / 8, and within it bit
 * pos % 8 from the top.
 */
#include "bits.h"

namespace dtool {

std::uint32_t peek_bits(const BitReader &r, int n) {
    // Five bytes hold any 32 bits from any bit position.
    const std::size_t byte = r.pos / 8;
    std::uint64_t window = 0;
    for (std::size_t i = byte; i < byte + 5; ++i) window = (window << 8) | (i < r.size ? r.data[i] : 0u);
    if (n == 0) return 0;
    // Shifts the wanted bits to the bottom of the 40-bit window: at bit 3 with n = 5 the shift is
    // 32, which leaves the first byte's low five bits.
    return static_cast<std::uint32_t>((window >> (40 - r.pos % 8 - static_cast<unsigned>(n))) &
                                      ((std::uint64_t(1) << n) - 1));
}

void skip_bits(BitReader &r, int n) {
    r.pos += static_cast<std::size_t>(n);
    // Ending exactly at the last bit is no overrun; once set, the flag stays set.
    if (r.pos > r.size * 8) r.overrun = true;
}

std::uint32_t read_bits(BitReader &r, int n) {
    std::uint32_t v = peek_bits(r, n);
    skip_bits(r, n);
    return v;
}

void put_bits(BitSink &s, std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
        // A zero byte is added whenever the last one is full, so only 1 bits need writing.
        if (s.count % 8 == 0) s.bytes.push_back(0);
        if ((value >> i) & 1u) s.bytes.back() |= static_cast<std::uint8_t>(0x80u >> (s.count % 8));
        ++s.count;
    }
}

void put_bytes(BitSink &s, const std::uint8_t *data, std::size_t n) {
    // Whole bytes can be appended directly only when no byte is partly filled.
    if (s.count % 8 == 0) {
        s.bytes.insert(s.bytes.end(), data, data + n);
        s.count += 8 * n;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) put_bits(s, data[i], 8);
}

void copy_bits(BitSink &s, const std::uint8_t *src, std::size_t from, std::size_t to) {
    std::size_t pos = from;
    // Bit by bit up to a source byte boundary, then whole bytes.
    while (pos < to && pos % 8 != 0) {
        put_bits(s, (src[pos / 8] >> (7 - pos % 8)) & 1u, 1);
        ++pos;
    }
    while (pos + 8 <= to) {
        put_bits(s, src[pos / 8], 8);
        pos += 8;
    }
    while (pos < to) {
        put_bits(s, (src[pos / 8] >> (7 - pos % 8)) & 1u, 1);
        ++pos;
    }
}

}  // namespace dtool
