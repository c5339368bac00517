// Processors other than x86 have no CPUID.
#include "platform/cpu.h"

#if !(defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64))

namespace deco {

bool cpuid_supported() { return false; }

CpuidResult cpuid_query(std::uint32_t) { return CpuidResult{}; }

}  // namespace deco

#endif
