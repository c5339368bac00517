// Heap blocks from the process heap of Windows.
#include "platform/heap.h"

#include <windows.h>

#include "platform/heap_fail.h"

namespace deco {

void *heap_alloc(std::size_t bytes) {
    if (!heap_allocation_allowed()) return nullptr;
    // A request of 0 bytes still yields a block, as on the other systems.
    void *block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1);
    if (block) heap_count_block(1);
    return block;
}

void heap_free(void *block) {
    if (!block) return;
    heap_count_block(-1);
    HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace deco
