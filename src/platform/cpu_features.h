// The one processor feature probe: CPUID read into the CPU_* flags.
#pragma once
#include <cstdint>

#include "platform/cpu.h"

namespace deco {

using CpuidQueryFn = CpuidResult (*)(std::uint32_t leaf);

// The CPU_* flags from what CPUID reports through `query`; 0 when the
// processor has no CPUID.
int cpu_features_from_cpuid(bool cpuidSupported, CpuidQueryFn query);

// The CPU_* flags of the processor this runs on.
int probe_cpu_flags();

}  // namespace deco
