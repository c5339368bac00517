// The allocation-failure hook shared by every system's heap_alloc.
#pragma once

namespace deco {

// Called once per allocation request before the system is asked. False when
// the hook makes this request fail; true when it may go ahead (and is then
// counted as made).
bool heap_allocation_allowed();

// Called with +1 for each block a heap_alloc hands out and -1 for each block
// heap_free takes back.
void heap_count_block(int change);

}  // namespace deco
