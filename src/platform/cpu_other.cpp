// Processors other than x86 have no CPUID.
#include "platform/cpu.h"

namespace deco {

bool cpuid_supported() { return false; }

CpuidResult cpuid_query(std::uint32_t) { return CpuidResult{}; }

std::uint64_t read_xcr0() { return 0; }

}  // namespace deco
