#include <arm_neon.h>

#include <atomic>
#include <cstring>

#include "dsp/picture_copy.h"

namespace deco {

namespace {

// Two 16-byte registers to dst with the non-temporal pair store, which has
// no intrinsic.
inline void store_pair_non_temporal(std::uint8_t *dst, uint8x16_t a, uint8x16_t b) {
    __asm__ volatile("stnp %q0, %q1, [%2]" : : "w"(a), "w"(b), "r"(dst) : "memory");
}

}  // namespace

void picture_copy_neon(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes) {
    // The pair stores go to 16-byte aligned targets: the bytes up to the
    // first such address, and those after the last whole 64, are copied
    // plainly.
    std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15;
    if (head > bytes) head = bytes;
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + 64 <= bytes; i += 64) {
        const uint8x16_t a = vld1q_u8(src + i), b = vld1q_u8(src + i + 16);
        const uint8x16_t c = vld1q_u8(src + i + 32), d = vld1q_u8(src + i + 48);
        store_pair_non_temporal(dst + i, a, b);
        store_pair_non_temporal(dst + i + 32, c, d);
    }
    std::memcpy(dst + i, src + i, bytes - i);
    // Non-temporal stores may be seen late by another processor: the fence
    // orders them before the ring's release of the write position.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace deco
