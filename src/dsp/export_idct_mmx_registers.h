// Shared start of the files that run on the MMX registers. Include it after
// every other header; the including file ends with
//   #if DECO_IDCT_REAL_MMX
//   #pragma GCC pop_options
//   #endif
#pragma once
#include <cstring>

// On x86-64, GCC carries 64-bit vector code in XMM registers while SSE2 is
// on; without it, for this code only, it uses the MMX registers themselves.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DECO_IDCT_REAL_MMX 1
#else
#define DECO_IDCT_REAL_MMX 0
#endif
#if DECO_IDCT_REAL_MMX
#pragma GCC push_options
#pragma GCC target("no-sse2")
#endif
#include <mmintrin.h>

namespace deco {

// Through memcpy: the block need not be 8-byte aligned.
inline __m64 mmx_load(const void *p) {
    __m64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void mmx_store(void *p, __m64 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace deco
