#include <emmintrin.h>

#include <cstring>

#include "dsp/picture_copy.h"

namespace deco {

void picture_copy_sse2(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes) {
    // Streaming stores need 16-byte aligned targets: the bytes up to the
    // first such address, and those after the last whole 64, are copied
    // plainly.
    std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15;
    if (head > bytes) head = bytes;
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + 64 <= bytes; i += 64) {
        const auto *from = reinterpret_cast<const __m128i *>(src + i);
        auto *to = reinterpret_cast<__m128i *>(dst + i);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
        _mm_stream_si128(to, a);
        _mm_stream_si128(to + 1, b);
        _mm_stream_si128(to + 2, c);
        _mm_stream_si128(to + 3, d);
    }
    std::memcpy(dst + i, src + i, bytes - i);
    _mm_sfence();
}

}  // namespace deco
