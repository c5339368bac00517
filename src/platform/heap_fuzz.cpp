// Heap blocks for fuzzing builds (DECO_FUZZ_HEAP): freed blocks are parked by
// size and handed out again, zero-filled, for the next request of that size,
// since the fuzz targets allocate the same frame stores and rings input after
// input and the sanitizer's allocator makes each fresh large block costly.
// Under AddressSanitizer a parked block is poisoned, so a use after free
// is still reported, and each block keeps its size in a poisoned header.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/heap.h"
#include "platform/heap_fail.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DECO_HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DECO_HEAP_ASAN 1
#endif
#ifdef DECO_HEAP_ASAN
#include <sanitizer/asan_interface.h>
#define DECO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define DECO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define DECO_POISON(p, n) ((void)(p), (void)(n))
#define DECO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace deco {

namespace {

// The header keeps the block's size; 16 bytes keep the block aligned.
constexpr std::size_t kHeader = 16;
// Parked bytes beyond this are given back to the system.
constexpr std::size_t kMaxParkedBytes = std::size_t(256) << 20;

// Process-wide, as the system heap it stands in for.
struct Parking {
    std::mutex lock;
    std::map<std::size_t, std::vector<unsigned char *>> blocks;
    std::size_t bytes = 0;
};

Parking &parking() {
    static Parking *instance = new Parking;  // lives until exit, after every free
    return *instance;
}

}  // namespace

void *heap_alloc(std::size_t bytes) {
    if (!heap_allocation_allowed()) return nullptr;
    if (bytes == 0) bytes = 1;
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    unsigned char *base = nullptr;
    {
        Parking &p = parking();
        std::lock_guard guard(p.lock);
        const auto it = p.blocks.find(bytes);
        if (it != p.blocks.end() && !it->second.empty()) {
            base = it->second.back();
            it->second.pop_back();
            p.bytes -= bytes;
        }
    }
    if (base) {
        DECO_UNPOISON(base + kHeader, bytes);
        std::memset(base + kHeader, 0, bytes);
    } else {
        base = static_cast<unsigned char *>(std::calloc(bytes + kHeader, 1));
        if (!base) return nullptr;
        std::memcpy(base, &bytes, sizeof bytes);
        DECO_POISON(base, kHeader);
    }
    heap_count_block(1);
    return base + kHeader;
}

void heap_free(void *block) {
    if (!block) return;
    heap_count_block(-1);
    unsigned char *base = static_cast<unsigned char *>(block) - kHeader;
    std::size_t bytes;
    DECO_UNPOISON(base, kHeader);
    std::memcpy(&bytes, base, sizeof bytes);
    DECO_POISON(base, kHeader);
    Parking &p = parking();
    {
        std::lock_guard guard(p.lock);
        if (p.bytes + bytes <= kMaxParkedBytes) {
            DECO_POISON(base + kHeader, bytes);
            p.blocks[bytes].push_back(base);
            p.bytes += bytes;
            return;
        }
    }
    DECO_UNPOISON(base, kHeader + bytes);
    std::free(base);
}

}  // namespace deco
