// Access to the processor's CPUID instruction, for the feature probe.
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

}  // namespace deco
