#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long t_allocations = 0;

void *counted_allocation(std::size_t bytes) {
    ++t_allocations;
    return std::malloc(bytes ? bytes : 1);
}
}  // namespace

void *operator new(std::size_t bytes) {
    if (void *block = counted_allocation(bytes)) return block;
    throw std::bad_alloc();
}
void *operator new[](std::size_t bytes) {
    if (void *block = counted_allocation(bytes)) return block;
    throw std::bad_alloc();
}
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept { return counted_allocation(bytes); }
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept { return counted_allocation(bytes); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }

namespace deco_test {

long allocations_on_this_thread() { return t_allocations; }

}  // namespace deco_test
