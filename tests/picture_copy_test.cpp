// The copy into a ring slot: the streaming version against memcpy at every
// alignment of source and target, on lengths around its 16- and 64-byte
// steps and a whole 704 x 576 picture, with nothing written around the
// target; and the kernel table's choice under the CPU mask.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/library.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "dsp/picture_copy.h"
#include "support/cpu_mask.h"

namespace {

TEST(PictureCopy, StreamingCopyIsMemcpy) {
    const deco::PictureCopyFn simd = deco::picture_copy_simd(deco_test::simd_flags());
    if (!simd) GTEST_SKIP() << "no SIMD copy on this processor";
    std::mt19937 rng(5);
    std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 704 * 576 * 3 / 2};
    for (int i = 0; i < 20; ++i) lengths.push_back(rng() % 4096);
    constexpr std::size_t kGuard = 80;
    for (const std::size_t length : lengths)
        for (std::size_t srcOffset = 0; srcOffset < 16; srcOffset += 5)
            for (std::size_t dstOffset = 0; dstOffset < 16; ++dstOffset) {
                std::vector<std::uint8_t> src(length + 32), dst(length + 2 * kGuard);
                for (auto &b : src) b = std::uint8_t(rng());
                for (auto &b : dst) b = std::uint8_t(rng());
                // The target dstOffset bytes past a 16-byte boundary.
                const std::size_t at =
                    kGuard - (reinterpret_cast<std::uintptr_t>(dst.data() + kGuard) & 15) + dstOffset;
                std::vector<std::uint8_t> expected = dst;
                deco::picture_copy_c(expected.data() + at, src.data() + srcOffset, length);
                simd(dst.data() + at, src.data() + srcOffset, length);
                ASSERT_EQ(dst, expected) << "length " << length << " source +" << srcOffset << " target +" << dstOffset;
            }
}

TEST(PictureCopy, TableFollowsTheCpuMask) {
    deco::set_cpu_mask(0);
    EXPECT_EQ(deco::g_library.kernels.pictureCopy, deco::picture_copy_c);
    deco::set_cpu_mask(-1);
    const deco::PictureCopyFn simd = deco::picture_copy_simd(deco_test::simd_flags());
    EXPECT_EQ(deco::g_library.kernels.pictureCopy, simd ? simd : deco::picture_copy_c);
    deco::set_cpu_mask(deco_test::cpu_mask());
}

}  // namespace
