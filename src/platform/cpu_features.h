// The one processor feature probe: CPUID read into the CPU_* flags.
#pragma once
#include <cstdint>

#include "platform/cpu.h"

namespace deco {

using CpuidQueryFn = CpuidResult (*)(std::uint32_t leaf);

// The CPU_* flags from what CPUID reports through `query`; 0 when the
// processor has no CPUID.
int cpu_features_from_cpuid(bool cpuidSupported, CpuidQueryFn query);

// Not a CPU_* flag, and never reported by check_cpu_features: AVX2 can be
// used (the processor has it and the system saves the YMM registers). Only
// the dispatch reads it.
constexpr int kCpuAvx2 = 0x10000;

// kCpuAvx2 or 0 from what CPUID and XCR0 report.
int avx2_flag_from_cpuid(bool cpuidSupported, CpuidQueryFn query, std::uint64_t (*xcr0)());

// The CPU_* flags of the processor this runs on, with kCpuAvx2.
int probe_cpu_flags();

}  // namespace deco
