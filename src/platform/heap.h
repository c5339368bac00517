// Heap blocks for the library's large allocations. Every block comes back
// zero-filled, so no byte the library reads is ever undefined.
#pragma once
#include <cstddef>
#include <new>

namespace deco {

// A zero-filled block of `bytes` bytes, or null when it cannot be had.
void *heap_alloc(std::size_t bytes);
void heap_free(void *block);

// The platform layer's own records (threads, events, timers) in heap
// blocks, so that an allocation failure injected by the hook below reaches
// them as it reaches the library's blocks. Null when the block cannot be had.
template <class Record>
Record *heap_new_record() {
    void *block = heap_alloc(sizeof(Record));
    return block ? new (block) Record{} : nullptr;
}
template <class Record>
void heap_delete_record(Record *record) {
    if (!record) return;
    record->~Record();
    heap_free(record);
}

// Test and fuzz hook: the allocation after `count` more successful ones
// fails (and every later one succeeds again); a negative count turns the
// injection off. Returns how many allocations have been made since the last
// call, so a caller can count the allocations of an operation.
long heap_fail_after(long count);

// Test and fuzz hook: the blocks heap_alloc has handed out that heap_free
// has not taken back, so a caller can see that a failed call released all
// it allocated without a leak checker's scan of the whole process.
long heap_blocks_in_use();

}  // namespace deco
