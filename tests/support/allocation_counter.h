// Counts the calling thread's operator new calls: the test program replaces
// the global operator new so that a test can see allocations made by code
// that does not go through the library's heap.
#pragma once

namespace deco_test {

// operator new calls made on this thread since it started.
long allocations_on_this_thread();
// False in sanitizer builds, whose runtime keeps operator new to itself.
bool operator_new_counted();

}  // namespace deco_test
