// The processor feature probe behind check_cpu_features.
#pragma once
#include <cstdint>

#include "platform/cpu.h"

namespace deco {

using CpuidQueryFn = CpuidResult (*)(std::uint32_t leaf);

// The CPU_* flags from what CPUID reports through `query`; 0 when the
// processor has no CPUID.
int cpu_features_from_cpuid(bool cpuidSupported, CpuidQueryFn query);

}  // namespace deco
