// Heap blocks from the C library.
#include "platform/heap.h"

#include <cstdlib>

#include "platform/heap_fail.h"

namespace deco {

void *heap_alloc(std::size_t bytes) {
    if (!heap_allocation_allowed()) return nullptr;
    // calloc gives a zeroed block; a request of 0 bytes still yields a block
    // so that a successful allocation is never mistaken for a failure.
    void *block = std::calloc(bytes ? bytes : 1, 1);
    if (block) heap_count_block(1);
    return block;
}

void heap_free(void *block) {
    if (block) heap_count_block(-1);
    std::free(block);
}

}  // namespace deco
