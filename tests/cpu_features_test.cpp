/*
 * Tests the CPU flag detection first on made-up processors, then on the machine that runs the
 * test. The made-up cases fill g_fakeLeaves, and g_fakeXcr0 where the saved register state
 * matters, and then pass fake_cpuid and fake_xcr0 to the detection functions, so both globals must
 * be set before the call. The Arm case needs no globals, only a capability word. The last test
 * rebuilds the expected x86 flags from /proc/cpuinfo and compares them with check_cpu_features()
 * and probe_cpu_flags(); of these, only the second may report AVX2, AVX-512 or NEON.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "deco/deco.h"
#include "platform/cpu_features.h"

namespace {

// A made-up processor: CPUID answers from a table, unknown leaves give zeros.
std::map<std::uint32_t, deco::CpuidResult> g_fakeLeaves;

deco::CpuidResult fake_cpuid(std::uint32_t leaf) {
    const auto it = g_fakeLeaves.find(leaf);
    return it == g_fakeLeaves.end() ? deco::CpuidResult{} : it->second;
}

// CPUID leaf 0 gives the highest leaf in EAX and the vendor text in EBX, EDX, ECX order, so
// "GenuineIntel" is stored as "Genu", "ineI", "ntel". The array type accepts exactly twelve
// characters and the terminator; a literal of another length does not compile.
deco::CpuidResult vendor_leaf(std::uint32_t maxLeaf, const char (&vendor)[13]) {
    deco::CpuidResult r{maxLeaf, 0, 0, 0};
    std::memcpy(&r.ebx, vendor, 4);
    std::memcpy(&r.edx, vendor + 4, 4);
    std::memcpy(&r.ecx, vendor + 8, 4);
    return r;
}

// Bits of EDX in leaf 1; the constants on the next line are bits of EDX in leaf 0x80000001.
constexpr std::uint32_t kTsc = 1u << 4, kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;
constexpr std::uint32_t kExtMmx = 1u << 22, kExt3dNowExt = 1u << 30, kExt3dNow = 1u << 31;

// The leaves may hold flags that the detection has to ignore, because hasCpuid is false or the
// highest leaf is too low.
struct FakeCpu {
    const char *name;
    bool hasCpuid;
    std::map<std::uint32_t, deco::CpuidResult> leaves;
    int expected;
};

TEST(CpuFeatures, FlagsFromMadeUpProcessors) {
    const std::uint32_t all1 = kTsc | kMmx | kSse | kSse2;
    const std::uint32_t allExt = kExtMmx | kExt3dNowExt | kExt3dNow;
    // In the last row leaf 0x80000000 gives 0x80000000 as the highest extended leaf, so the flags
    // filled in for 0x80000001 must not count and only CPU_MMX is left. The first two rows do the
    // same for leaf 1.
    const FakeCpu cpus[] = {
        {"no CPUID", false, {{0, vendor_leaf(1, "GenuineIntel")}, {1, {0, 0, 0, all1}}}, 0},
        {"highest leaf 0", true, {{0, vendor_leaf(0, "GenuineIntel")}, {1, {0, 0, 0, all1}}}, 0},
        {"Intel MMX SSE SSE2 TSC", true,
         {{0, vendor_leaf(2, "GenuineIntel")}, {1, {0, 0, 0, all1}}, {0x80000000u, {0x80000008u, 0, 0, 0}},
          {0x80000001u, {0, 0, 0, allExt}}},
         0x4F},
        {"MMX only", true, {{0, vendor_leaf(1, "GenuineIntel")}, {1, {0, 0, 0, kMmx}}}, CPU_MMX},
        {"AMD with 3DNow! and MMX extensions", true,
         {{0, vendor_leaf(1, "AuthenticAMD")}, {1, {0, 0, 0, kTsc | kMmx}}, {0x80000000u, {0x80000001u, 0, 0, 0}},
          {0x80000001u, {0, 0, 0, allExt}}},
         CPU_TSC | CPU_MMX | CPU_MMXEXT | CPU_3DNOW | CPU_3DNOWEXT},
        {"AMD 3DNow! only", true,
         {{0, vendor_leaf(1, "AuthenticAMD")}, {1, {0, 0, 0, kMmx}}, {0x80000000u, {0x80000001u, 0, 0, 0}},
          {0x80000001u, {0, 0, 0, kExt3dNow}}},
         CPU_MMX | CPU_3DNOW},
        {"AMD without extended leaf 1", true,
         {{0, vendor_leaf(1, "AuthenticAMD")}, {1, {0, 0, 0, kMmx}}, {0x80000000u, {0x80000000u, 0, 0, 0}},
          {0x80000001u, {0, 0, 0, allExt}}},
         CPU_MMX},
    };
    for (const FakeCpu &cpu : cpus) {
        g_fakeLeaves = cpu.leaves;
        EXPECT_EQ(deco::cpu_features_from_cpuid(cpu.hasCpuid, fake_cpuid), cpu.expected) << cpu.name;
    }
    g_fakeLeaves.clear();
}

// AVX-512 needs F, BW and VL in leaf 7 and the mask and ZMM state in XCR0,
// on top of what AVX2 needs.
std::uint64_t g_fakeXcr0 = 0;
// Takes no argument, so each case passes its value through g_fakeXcr0.
std::uint64_t fake_xcr0() { return g_fakeXcr0; }

TEST(CpuFeatures, Avx512FromLeafSevenAndTheSavedState) {
    // AVX and OSXSAVE are bits of ECX in leaf 1; the constants after them are bits of EBX in leaf
    // 7.
    constexpr std::uint32_t kAvx = 1u << 28, kOsxsave = 1u << 27;
    constexpr std::uint32_t kAvx2 = 1u << 5, kF = 1u << 16, kBw = 1u << 30, kVl = 1u << 31;
    // In XCR0, bits 1 and 2 cover the SSE and AVX state and bits 5 to 7 the AVX-512 state. 0xE7
    // has them all, 0x07 lacks bits 5 to 7, and 0x67 lacks only bit 7, the registers ZMM16 to
    // ZMM31.
    const struct {
        const char *name;
        std::uint32_t leaf7Ebx;
        std::uint64_t xcr0;
        int expected;
    } cases[] = {
        {"all", kAvx2 | kF | kBw | kVl, 0xE7, deco::kCpuAvx512},
        {"no BW", kAvx2 | kF | kVl, 0xE7, 0},
        {"no VL", kAvx2 | kF | kBw, 0xE7, 0},
        {"no AVX2", kF | kBw | kVl, 0xE7, 0},
        {"ZMM state not saved", kAvx2 | kF | kBw | kVl, 0x07, 0},
        {"upper ZMM16-31 not saved", kAvx2 | kF | kBw | kVl, 0x67, 0},
    };
    for (const auto &c : cases) {
        // Leaf 0 must announce 7 as the highest leaf for leaf 7 to count. Leaf 1 is the same in
        // each case, so only leaf 7 and XCR0 decide the result.
        g_fakeLeaves = {{0, vendor_leaf(7, "AuthenticAMD")}, {1, {0, 0, kAvx | kOsxsave, 0}}, {7, {0, c.leaf7Ebx, 0, 0}}};
        g_fakeXcr0 = c.xcr0;
        EXPECT_EQ(deco::avx512_flag_from_cpuid(true, fake_cpuid, fake_xcr0), c.expected) << c.name;
    }
    EXPECT_EQ(deco::avx512_flag_from_cpuid(false, fake_cpuid, fake_xcr0), 0);
    g_fakeLeaves.clear();
}

// What the kernel reports for the first processor: vendor and flag words
// (x86 only; other processors have no CPUID to compare).
[[maybe_unused]] bool read_cpuinfo(std::string &vendor, std::set<std::string> &flags) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    bool haveFlags = false;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        // The blank lines between processors have no colon.
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // Keys are padded with tabs before the colon: "flags\t\t" is cut at index 5. For a key of
        // blanks only, npos + 1 wraps to 0 and the key becomes empty.
        key.erase(key.find_last_not_of(" \t") + 1);
        std::istringstream values(line.substr(colon + 1));
        if (key == "vendor_id" && vendor.empty()) values >> vendor;
        if (key == "flags" && !haveFlags) {
            for (std::string word; values >> word;) flags.insert(word);
            haveFlags = true;
        }
    }
    // An unreadable file gives no lines and so ends here as false, which makes the caller skip.
    return !vendor.empty() && haveFlags;
}

// NEON from HWCAP_ASIMD (bit 1) alone, whatever the other bits say.
TEST(CpuFeatures, NeonFromTheHardwareCapabilities) {
    // The third row widens to 64 bits before the ~, so the upper 32 bits are set too and only bit
    // 1 is clear.
    const struct {
        std::uint64_t hwcap;
        int flag;
    } cases[] = {{0, 0}, {1u << 1, deco::kCpuNeon}, {~std::uint64_t(1u << 1), 0}, {~std::uint64_t(0), deco::kCpuNeon}};
    for (const auto &c : cases) EXPECT_EQ(deco::neon_flag_from_hwcap(c.hwcap), c.flag) << std::hex << c.hwcap;
}

TEST(CpuFeatures, MatchesWhatTheSystemReports) {
#if !(defined(__i386__) || defined(__x86_64__))
    EXPECT_EQ(check_cpu_features(), 0);
#if defined(__aarch64__)
    // Every 64-bit Arm processor Linux runs on has Advanced SIMD.
    EXPECT_EQ(deco::probe_cpu_flags(), deco::kCpuNeon);
#endif
#else
    // Linux's HWCAP on x86 has bit 1 set on most processors (VME): never NEON.
    EXPECT_EQ(deco::probe_cpu_flags() & deco::kCpuNeon, 0);
    std::string vendor;
    std::set<std::string> flags;
    if (!read_cpuinfo(vendor, flags)) GTEST_SKIP() << "no /proc/cpuinfo";
    // Compares whole words, so "sse" is not found through "sse2".
    const auto has = [&](const char *f) { return flags.count(f) != 0; };
    int expected = 0;
    if (has("mmx")) expected |= CPU_MMX;
    // SSE brings the MMX extensions with it, whatever the vendor; the extended flags below count
    // for AuthenticAMD alone.
    if (has("sse")) expected |= CPU_SSE | CPU_MMXEXT;
    if (has("sse2")) expected |= CPU_SSE2;
    if (has("tsc")) expected |= CPU_TSC;
    if (vendor == "AuthenticAMD") {
        if (has("mmxext")) expected |= CPU_MMXEXT;
        if (has("3dnow")) expected |= CPU_3DNOW;
        if (has("3dnowext")) expected |= CPU_3DNOWEXT;
    }
    // Compares the whole value, so an extra flag fails as well as an absent one.
    EXPECT_EQ(check_cpu_features(), expected) << vendor;
    // AVX2 only inside the library, where the system shows it usable.
    EXPECT_EQ((deco::probe_cpu_flags() & deco::kCpuAvx2) != 0, has("avx2") && has("avx") && has("xsave")) << vendor;
    EXPECT_EQ(check_cpu_features() & deco::kCpuAvx2, 0);
    // All the parts are needed: a processor with avx512f but no avx512vl must not get the flag.
    const bool avx512 = has("avx512f") && has("avx512bw") && has("avx512vl") && has("avx2") && has("xsave");
    EXPECT_EQ((deco::probe_cpu_flags() & deco::kCpuAvx512) != 0, avx512) << vendor;
    EXPECT_EQ(check_cpu_features() & deco::kCpuAvx512, 0);
#endif
}

}  // namespace
