// What the feature probe reads: the processor's CPUID instruction on x86,
// the auxiliary vector's hardware capabilities elsewhere.
#pragma once
#include <cstdint>

namespace deco {

struct CpuidResult {
    std::uint32_t eax, ebx, ecx, edx;
};

// Whether CPUID can be executed: always on x86-64, by the ID flag (bit 21
// of EFLAGS) on 32-bit x86, never on other processors.
bool cpuid_supported();

// CPUID of the leaf (sub-leaf 0). Only after cpuid_supported() said yes.
CpuidResult cpuid_query(std::uint32_t leaf);

// XCR0, the register state the operating system saves. Only after CPUID
// reported OSXSAVE.
std::uint64_t read_xcr0();

// The system's AT_HWCAP word (getauxval) on Linux; 0 on x86 and on systems
// without an auxiliary vector.
std::uint64_t read_hwcap();

}  // namespace deco
