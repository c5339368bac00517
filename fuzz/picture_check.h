// Checks that a picture the library handed out is ours to read in full:
// under AddressSanitizer with one region query (and the first bad byte is
// then read, so that the sanitizer reports it with its block). Other builds
// read nothing: under ThreadSanitizer a read would race with another
// thread's decode refilling the slot, which the ring allows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DECO_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DECO_FUZZ_ASAN 1
#endif
#ifdef DECO_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

inline void check_picture(const std::uint8_t *picture, std::size_t bytes) {
    if (!picture || bytes == 0) return;
#ifdef DECO_FUZZ_ASAN
    if (void *bad = __asan_region_is_poisoned(const_cast<std::uint8_t *>(picture), bytes)) {
        static_cast<void>(*static_cast<volatile std::uint8_t *>(bad));
        std::abort();
    }
#endif
}
