// The same check under C++.
#include "header_pedantic.c"
