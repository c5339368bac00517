/*
 * Replaces the global allocation functions with ones that count on a per-thread counter and then
 * use malloc and free. The counter is never reset, so a caller takes the difference of two
 * readings. Where a sanitizer keeps its own operator new, the counter stays 0 and
 * operator_new_counted tells tests to ignore it.
 */
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

// A sanitizer's runtime brings its own operator new, which a static runtime
// (clang's) will not let the program replace; there nothing is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DECO_TEST_SANITIZER_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The feature tests are nested because a compiler without __has_feature could not parse them in
// the same condition.
#define DECO_TEST_SANITIZER_NEW 1
#endif
#endif

namespace {
thread_local long t_allocations = 0;
}  // namespace

#ifndef DECO_TEST_SANITIZER_NEW
namespace {
void *counted_allocation(std::size_t bytes) {
    ++t_allocations;
    // malloc(0) may return null, which operator new would take for a failure.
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
// Blocks come from malloc, so each form of delete must be replaced too and hand them to free.
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
#endif

namespace deco_test {

long allocations_on_this_thread() { return t_allocations; }

bool operator_new_counted() {
#ifdef DECO_TEST_SANITIZER_NEW
    return false;
#else
    return true;
#endif
}

}  // namespace deco_test
