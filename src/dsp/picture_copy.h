// The copy of a decoded picture into its ring slot.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dsp/kernel_types.h"
#include "platform/arch.h"

namespace deco {

// The plain C reference: memcpy.
void picture_copy_c(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes);

#if DECO_ARCH_X86
// The same bytes written around the caches (SSE2 streaming stores): the
// slot is read by the display thread pictures later, by which time a wall
// of channels has pushed it out of them anyway, so no line of it is read
// for ownership first and none of the decoder's own lines is pushed out.
// Ends with a store fence, so a release store of the ring's write position
// after it also publishes the copy. Call only on a processor with SSE2.
void picture_copy_sse2(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes);
#endif

#if DECO_ARCH_AARCH64
// The same on 64-bit Arm, with non-temporal pair stores (STNP) and a fence
// after them. Call only on a processor with NEON.
void picture_copy_neon(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes);
#endif

}  // namespace deco
