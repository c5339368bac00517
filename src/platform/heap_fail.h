// The allocation-failure hook shared by every system's heap_alloc.
#pragma once

namespace deco {

// Called once per allocation request before the system is asked. False when
// the hook makes this request fail; true when it may go ahead (and is then
// counted as made).
bool heap_allocation_allowed();

}  // namespace deco
