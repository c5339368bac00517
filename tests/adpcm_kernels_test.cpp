// The ADPCM frame kernels: the C reference and the SIMD version against the
// decoder's earlier arithmetic and against each other, on code words that
// reach the tone detector, transitions and saturation, and the kernel
// table's choice under the CPU mask.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "audio/adpcm_decoder.h"
#include "core/library.h"
#include "deco/deco.h"
#include "dsp/adpcm_kernels.h"
#include "dsp/dispatch.h"
#include "support/cpu_mask.h"
#include "support/g721_present.h"

namespace {

using deco::AdpcmFrameFn;
using deco::AdpcmState;
using Frame = std::array<std::uint8_t, 160>;

enum class Source { Random, Quiet, Tone, ToneWithBursts };

struct SourceCase {
    const char *name;
    Source source;
};

// Random codes saturate now and then; quiet ones stay near zero; a square
// wave of small codes drives the predictor into tone detection, and bursts
// of random codes in it cause transitions.
constexpr SourceCase kSources[] = {{"random", Source::Random},
                                   {"quiet", Source::Quiet},
                                   {"tone", Source::Tone},
                                   {"tone with bursts", Source::ToneWithBursts}};

// The tone has a period of 20 codes: five each of 4, 2, 11 and 13. The second half mirrors the
// first, as 15 - 4 = 11 and 15 - 2 = 13. It depends on n alone, so a caller that keeps n running
// gets an unbroken wave across frames.
int next_code(Source source, long n, std::mt19937 &random) {
    const int phase = int(n % 20);
    const int tone = phase < 10 ? (phase < 5 ? 4 : 2) : (phase < 15 ? 11 : 13);
    switch (source) {
    case Source::Random: return int(random() & 15);
    case Source::Quiet: {
        const int m = int(random() % 3);
        // Gives 0, 1, 2 or their mirrors 15, 14, 13, the codes of smallest magnitude in either
        // sign.
        return (random() & 1) ? 15 - m : m;
    }
    case Source::Tone: return tone;
    // Each 6000 codes hold 4000 of tone and then 2000 random ones: codes 4000 to 5999 are the
    // first burst.
    case Source::ToneWithBursts: return (n / 2000) % 3 == 2 ? int(random() & 15) : tone;
    }
    return 0;
}

Frame next_frame(Source source, long &n, std::mt19937 &random) {
    Frame frame;
    for (auto &byte : frame) {
        // The low nibble is drawn in its own statement because it is decoded first; two calls in
        // one expression would have no fixed order, and both change n and the generator.
        const int low = next_code(source, n++, random);
        byte = std::uint8_t(low | next_code(source, n++, random) << 4);
    }
    return frame;
}

struct KernelCase {
    const char *name;
    AdpcmFrameFn kernel;
};

// The SIMD kernel joins the list only where the flags give one; elsewhere the tests that loop over
// the list cover the C kernel alone.
std::vector<KernelCase> kernels() {
    std::vector<KernelCase> list = {{"C", deco::adpcm_frame_c}};
    if (const AdpcmFrameFn simd = deco::adpcm_frame_simd(deco_test::simd_flags())) list.push_back({"SIMD", simd});
    return list;
}

TEST(AdpcmKernels, MatchTheEarlierArithmeticSampleBySample) {
    for (const KernelCase &k : kernels()) {
        for (const SourceCase &c : kSources) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            std::mt19937 random(721);
            AdpcmState state = deco::adpcm_initial_state();
            // Both states start equal. The kernel advances one by whole frames, the earlier
            // arithmetic advances the other by single codes.
            AdpcmState present = state;
            long n = 0;
            bool toneSeen = false, transitionSeen = false;
            for (int f = 0; f < 300; ++f) {
                const Frame frame = next_frame(c.source, n, random);
                std::uint8_t pcm[640];
                k.kernel(&state, frame.data(), pcm);
                for (int i = 0; i < 320; ++i) {
                    const bool toneBefore = present.td == 1;
                    const std::int16_t expected =
                        deco_test::present_decode_code((frame[i / 2] >> (4 * (i & 1))) & 15, &present);
                    toneSeen |= present.td == 1;
                    // A transition shows as td being 1 before the code and ap being 256 after it,
                    // so td has to be saved before the step.
                    transitionSeen |= toneBefore && present.ap == 256;
                    ASSERT_EQ(std::int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8), expected)
                        << "frame " << f << " sample " << i;
                }
                // The kernel's state can be seen only between frames, so it is compared here and
                // not after each sample.
                ASSERT_TRUE(state == present) << "after frame " << f;
            }
            // Makes sure the comparison really reached the tone and transition paths; without
            // this, a source that missed them would still pass.
            if (c.source == Source::ToneWithBursts) {
                EXPECT_TRUE(toneSeen);
                EXPECT_TRUE(transitionSeen);
            }
        }
    }
}

// Checkasm style: from many states reached on the way, one frame of each
// source through both kernels.
TEST(AdpcmKernels, SimdMatchesTheReferenceFromRandomStates) {
    const AdpcmFrameFn simd = deco::adpcm_frame_simd(deco_test::simd_flags());
    if (!simd) GTEST_SKIP() << "no SIMD ADPCM kernel on this processor";
    std::mt19937 random(8000);
    for (int trial = 0; trial < 400; ++trial) {
        const Source lead = kSources[random() % 4].source;
        const Source tail = kSources[random() % 4].source;
        AdpcmState start = deco::adpcm_initial_state();
        long n = long(random() % 3000);
        // Up to 3999 codes lead to the start state. As n begins anywhere in 0..2999, the wave
        // starts at varying phases and some leads run into a burst. The count is drawn once,
        // before the loop.
        for (long i = 0, count = long(random() % 4000); i < count; ++i)
            deco::adpcm_step_c(next_code(lead, n++, random), &start);
        const Frame frame = next_frame(tail, n, random);
        // Each kernel gets its own copy of the state, since it updates the one it is given.
        AdpcmState reference = start, tested = start;
        std::uint8_t expected[640], actual[640];
        deco::adpcm_frame_c(&reference, frame.data(), expected);
        simd(&tested, frame.data(), actual);
        ASSERT_EQ(std::vector<std::uint8_t>(actual, actual + 640), std::vector<std::uint8_t>(expected, expected + 640))
            << "trial " << trial;
        ASSERT_TRUE(tested == reference) << "trial " << trial;
    }
}

// With mask 0 the table must hold the C kernel; with -1 it must hold the SIMD kernel where there
// is one and the C kernel otherwise.
TEST(AdpcmKernels, TableFollowsTheCpuMask) {
    deco::set_cpu_mask(0);
    EXPECT_EQ(deco::g_library.kernels.adpcmFrame, deco::adpcm_frame_c);
    deco::set_cpu_mask(-1);
    const AdpcmFrameFn simd = deco::adpcm_frame_simd(deco_test::simd_flags());
    EXPECT_EQ(deco::g_library.kernels.adpcmFrame, simd ? simd : deco::adpcm_frame_c);
    // The table is global, so the run's own mask is put back for the tests that follow.
    deco::set_cpu_mask(deco_test::cpu_mask());
}

}  // namespace
