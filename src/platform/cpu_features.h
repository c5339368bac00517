// The one processor feature probe: CPUID read into the CPU_* flags on x86,
// the auxiliary vector's HWCAP into kCpuNeon on 64-bit Arm.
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

// Not a CPU_* flag either: AVX-512 with its byte, word and 128/256-bit
// forms can be used (F, BW and VL, and the system saves the mask and ZMM
// registers). Only the dispatch reads it.
constexpr int kCpuAvx512 = 0x40000;

// kCpuAvx512 or 0 from what CPUID and XCR0 report.
int avx512_flag_from_cpuid(bool cpuidSupported, CpuidQueryFn query, std::uint64_t (*xcr0)());

// Not a CPU_* flag either: the processor has Advanced SIMD (NEON) on 64-bit
// Arm, by HWCAP_ASIMD. Only the dispatch reads it.
constexpr int kCpuNeon = 0x20000;

// kCpuNeon or 0 from the AT_HWCAP word of 64-bit Arm Linux.
int neon_flag_from_hwcap(std::uint64_t hwcap);

// The CPU_* flags of the processor this runs on, with kCpuAvx2 and
// kCpuAvx512, or kCpuNeon.
int probe_cpu_flags();

}  // namespace deco
