/*
 * Checks 8x8 inverse transforms that work in place on 64 signed 16-bit coefficients. Fixed
 * examples run through the exported entry points and the portable C code, with expected rows
 * written out by hand. Random blocks then compare each SIMD version the CPU can run with the
 * portable code of its kind, byte for byte. The last test asks for the function table under
 * several feature sets and checks that each entry keeps its kind's results. Two kinds run through
 * all of this, MMX order and SSE2 order, because their results can differ on the same block.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/dispatch.h"
#include "deco/deco.h"
#include "dsp/export_idct.h"

namespace {

using Block = std::array<std::int16_t, 64>;
using Row = std::array<int, 8>;

struct Transform {
    const char *name;
    deco::IdctFn fn;
    // True compares the results with sse2Rows in the example cases that have them.
    bool sse2Order;
};

void exported_mmx(std::int16_t *b) { idct_mmx(b); }
void exported_xmm(std::int16_t *b) { idct_xmm(b); }
void exported_sse2(std::int16_t *b) { idct_sse2(b); }

const Transform kTransforms[] = {
    {"idct_mmx", exported_mmx, false},      {"idct_xmm", exported_xmm, false},
    {"idct_sse2", exported_sse2, true},     {"idct_mmx_c", deco::idct_mmx_c, false},
    {"idct_sse2_c", deco::idct_sse2_c, true},
};

// Takes the block by value, so the transform overwrites a copy and the caller can pass the same
// input to the next one.
Block run(deco::IdctFn fn, Block b) {
    fn(b.data());
    // MMX registers share storage with the x87 stack, so floating-point code that runs later needs
    // this state cleared first.
    deco::empty_mmx_state();
    return b;
}

struct ExampleCase {
    const char *name;
    std::vector<std::pair<int, int>> input;     // index, value
    // Only the rows listed here are compared; the "index 9" case lists just rows 0 and 1.
    std::vector<std::pair<int, Row>> rows;      // row, expected values
    // Empty means both kinds must give the values in rows.
    std::vector<std::pair<int, Row>> sse2Rows;  // where idct_sse2 differs
};

// Row r of the result holds perRow[r] eight times, the shape of a block that varies only from top
// to bottom.
std::vector<std::pair<int, Row>> constant_rows(const Row &perRow) {
    std::vector<std::pair<int, Row>> rows;
    for (int r = 0; r < 8; ++r) rows.push_back({r, Row{perRow[r], perRow[r], perRow[r], perRow[r], perRow[r],
                                                       perRow[r], perRow[r], perRow[r]}});
    return rows;
}

// Repeats one row eight times, the shape of a block that varies only from left to right.
std::vector<std::pair<int, Row>> equal_rows(const Row &row) {
    std::vector<std::pair<int, Row>> rows;
    for (int r = 0; r < 8; ++r) rows.push_back({r, row});
    return rows;
}

// Coefficient 100 at index 1 gives this ramp along every row; at index 8 it runs down the columns,
// so row 0 is all 17 and row 7 all -17.
const Row kRamp = {17, 15, 10, 3, -3, -10, -15, -17};

const std::vector<ExampleCase> &example_cases() {
    // The dc cases pin down rounding that depends on the row: dc 4 is 0.5 per pixel, which becomes
    // 1 in six rows but 0 in rows 3 and 4, while dc -4 gives 0 and -1.
    static const std::vector<ExampleCase> cases = {
        {"all zero", {}, constant_rows({0, 0, 0, 0, 0, 0, 0, 0}), {}},
        {"dc 4", {{0, 4}}, constant_rows({1, 1, 1, 0, 0, 1, 1, 1}), {}},
        {"dc 100", {{0, 100}}, constant_rows({13, 13, 13, 12, 12, 13, 13, 13}), {}},
        {"dc -4", {{0, -4}}, constant_rows({0, 0, 0, -1, -1, 0, 0, 0}), {}},
        {"dc 2047", {{0, 2047}}, constant_rows({256, 256, 256, 256, 256, 256, 256, 256}), {}},
        {"dc -2048", {{0, -2048}}, constant_rows({-256, -256, -256, -256, -256, -256, -256, -256}), {}},
        {"index 1", {{1, 100}}, equal_rows(kRamp), {}},
        {"index 8", {{8, 100}}, constant_rows(kRamp), {}},
        {"index 9",
         {{9, 100}},
         {{0, {24, 20, 14, 5, -5, -14, -20, -24}}, {1, {20, 17, 12, 4, -4, -12, -17, -20}}},
         {}},
        {"row 3 saturates",
         {{24, -4096}, {40, 64}},
         constant_rows({-503, 107, 362, 352, -352, -362, -107, 503}),
         constant_rows({-506, 109, 362, 352, -352, -362, -109, 506})},
    };
    return cases;
}

TEST(IdctSimd, ExampleBlocks) {
    for (const ExampleCase &c : example_cases()) {
        Block in{};
        for (auto [index, value] : c.input) in[index] = static_cast<std::int16_t>(value);
        for (const Transform &t : kTransforms) {
            SCOPED_TRACE(std::string(c.name) + " / " + t.name);
            const Block out = run(t.fn, in);
            // For "row 3 saturates", row 0 must be -503 from the MMX kind but -506 from the SSE2
            // kind.
            const auto &rows = (t.sse2Order && !c.sse2Rows.empty()) ? c.sse2Rows : c.rows;
            for (const auto &[r, expected] : rows) {
                const Row got = {out[8 * r], out[8 * r + 1], out[8 * r + 2], out[8 * r + 3],
                                 out[8 * r + 4], out[8 * r + 5], out[8 * r + 6], out[8 * r + 7]};
                EXPECT_EQ(got, expected) << "row " << r;
            }
        }
    }
}

// Fewer blocks where sanitizers or missing optimisation slow each one down.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kRandomBlocks = 50'000;
#else
constexpr int kRandomBlocks = 1'000'000;
#endif

// A fast generator (64-bit LCG, high bits): a million blocks should cost
// little beyond the transforms themselves.
struct BlockRandom {
    std::uint64_t state;
    std::uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^64, so a given seed repeats the same sequence on
        // every run.
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 32);
    }
};

Block random_full_range(BlockRandom &rng) {
    Block b;
    for (int k = 0; k < 64; k += 2) {
        // One draw fills two coefficients, the low half going to the even index, so a block takes
        // 32 draws.
        const std::uint32_t r = rng.next();
        b[k] = static_cast<std::int16_t>(r);
        b[k + 1] = static_cast<std::int16_t>(r >> 16);
    }
    return b;
}

// One to six nonzero values anywhere, half of the blocks in the range a
// decoder hands over and half over the full 16-bit range.
Block random_sparse(BlockRandom &rng) {
    Block b{};
    const std::uint32_t shape = rng.next();
    // This is an upper limit: an index drawn twice overwrites the earlier value.
    const int count = 1 + static_cast<int>(shape % 6);
    const bool fullRange = (shape & 0x100) != 0;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t r = rng.next();
        const int index = static_cast<int>(r & 63);
        // The index uses bits 0 to 5 and the value bits 16 to 31, so they don't overlap. In the
        // narrow range, 5000 becomes 904 - 2048 = -1144.
        b[index] = fullRange ? static_cast<std::int16_t>(r >> 16)
                             : static_cast<std::int16_t>(static_cast<int>((r >> 16) % 4096) - 2048);
    }
    return b;
}

struct Version {
    const char *name;
    deco::IdctFn fn;
    bool sse2Order;
    int needs;  // CPU_* flags
};

std::vector<Version> runnable_simd_versions() {
    const int features = check_cpu_features();
    std::vector<Version> all;
#if DECO_HAVE_MMX_INTRINSICS
    all.push_back({"idct_mmx_simd", deco::idct_mmx_simd, false, CPU_MMX});
    all.push_back({"idct_xmm_simd", deco::idct_xmm_simd, false, CPU_MMX | CPU_SSE});
#endif
#if DECO_ARCH_X86
    all.push_back({"idct_sse2_simd", deco::idct_sse2_simd, true, CPU_SSE2});
#endif
    std::vector<Version> runnable;
    for (const Version &v : all)
        if ((features & v.needs) == v.needs) runnable.push_back(v);
    return runnable;
}

// Every SIMD version against the portable code of its kind; since both MMX
// versions equal the same reference, they also equal each other. The block
// sits at an odd 2-byte offset: no version may rely on alignment.
void expect_versions_agree(const std::vector<Version> &versions, const Block &in, int &failures) {
    const Block mmxKind = run(deco::idct_mmx_c, in);
    const Block sse2Kind = run(deco::idct_sse2_c, in);
    alignas(16) std::int16_t storage[64 + 8];
    // One element past a 16-byte boundary puts the block at address 2 modulo 16; the 8 spare
    // elements leave room for the shift.
    std::int16_t *buf = storage + 1;
    for (const Version &v : versions) {
        std::memcpy(buf, in.data(), sizeof in);
        v.fn(buf);
        deco::empty_mmx_state();
        const Block &expected = v.sse2Order ? sse2Kind : mmxKind;
        // The count rises on each mismatch, but only the first five are reported, which keeps a
        // broken version from flooding the log.
        if (std::memcmp(buf, expected.data(), sizeof in) != 0 && ++failures <= 5) {
            ADD_FAILURE() << v.name << " differs from its reference on a block starting " << in[0] << ", "
                          << in[1] << ", " << in[2] << ", " << in[3];
        }
    }
}

TEST(IdctSimd, SimdVersionsEqualTheirReferences) {
    const std::vector<Version> versions = runnable_simd_versions();
    if (versions.empty()) GTEST_SKIP() << "no SIMD version runs here";
    BlockRandom rng{20240611u};
    int failures = 0;
    // Each round tests one dense and one sparse block, so 1,000,000 rounds make 2,000,000 blocks
    // per version.
    for (int n = 0; n < kRandomBlocks; ++n) {
        expect_versions_agree(versions, random_full_range(rng), failures);
        expect_versions_agree(versions, random_sparse(rng), failures);
    }
    EXPECT_EQ(failures, 0);
}

// The exported names pick a version by the flags; each choice must give the
// results of its kind, which the saturating example tells apart.
TEST(IdctSimd, ChoiceByFeaturesKeepsEachNamesResults) {
    const int available = check_cpu_features();
    const int featureSets[] = {0, CPU_MMX, CPU_MMX | CPU_MMXEXT, CPU_MMX | CPU_SSE | CPU_MMXEXT,
                               CPU_MMX | CPU_SSE | CPU_MMXEXT | CPU_SSE2, CPU_SSE2};
    Block in{};
    in[24] = -4096;
    in[40] = 64;
    const Block mmxKind = run(deco::idct_mmx_c, in);
    const Block sse2Kind = run(deco::idct_sse2_c, in);
    // If both kinds agreed on this block, the checks below could not notice a table entry of the
    // wrong kind.
    ASSERT_NE(mmxKind, sse2Kind);
    for (int features : featureSets) {
        // Sets the CPU lacks are skipped, as their functions could not run here; the empty set
        // always passes this check.
        if ((available & features) != features) continue;
        SCOPED_TRACE(features);
        const deco::ExportIdctTable t = deco::export_idct_for(features);
        EXPECT_EQ(run(t.mmx, in), mmxKind);
        EXPECT_EQ(run(t.xmm, in), mmxKind);
        EXPECT_EQ(run(t.sse2, in), sse2Kind);
    }
}

}  // namespace
