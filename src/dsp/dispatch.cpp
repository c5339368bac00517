/*
 * Picks an implementation of each DSP kernel from the caller's flag word and the architecture
 * being built for. The _simd selectors test the widest instruction set first and give null when
 * none fits; kernel_table_for puts the C function wherever it gets null. start_library stores that
 * table in g_library.kernels, so the choice is made at start and not per block. export_idct_for
 * works the other way round: it begins with C functions and overwrites them.
 */
#include "dsp/dispatch.h"

#include "deco/deco.h"
#include "dsp/adpcm_kernels.h"
#include "dsp/block_output.h"
#include "dsp/exact_idct.h"
#include "dsp/export_idct.h"
#include "dsp/mc_kernels.h"
#include "dsp/picture_copy.h"
#include "platform/arch.h"
#include "platform/cpu_features.h"

namespace deco {

McKernelFn mc_kernel_simd(int i, int cpuFlags) {
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) return mc_kernel_sse2(i);
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return mc_kernel_neon(i);
#endif
    (void)i;
    (void)cpuFlags;
    // Reached when the flag is clear or neither branch was compiled in; callers must test for null
    // before calling the result.
    return nullptr;
}

McChromaFn mc_chroma_simd(int f, int cpuFlags) {
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) return mc_chroma_sse2(f);
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return mc_chroma_neon(f);
#endif
    (void)f;
    (void)cpuFlags;
    return nullptr;
}

ExactIdctFn exact_idct_simd(int cpuFlags) {
#if DECO_ARCH_X86_64
    // AVX2 also needs the SSE2 flag, so masking out CPU_SSE2 alone turns off both x86 versions and
    // leads to null. It has to be tested before SSE2, which would otherwise win on a processor
    // with both.
    if ((cpuFlags & kCpuAvx2) && (cpuFlags & CPU_SSE2)) return exact_idct_avx2;
#endif
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) return exact_idct_sse2;
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return exact_idct_neon;
#endif
    (void)cpuFlags;
    return nullptr;
}

AdpcmFrameFn adpcm_frame_simd(int cpuFlags) {
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) return adpcm_frame_sse2;
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return adpcm_frame_neon;
#endif
    (void)cpuFlags;
    return nullptr;
}

PictureCopyFn picture_copy_simd(int cpuFlags) {
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) return picture_copy_sse2;
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return picture_copy_neon;
#endif
    (void)cpuFlags;
    return nullptr;
}

McKernelFn mc_kernel_for(int i, int cpuFlags) {
    const McKernelFn simd = mc_kernel_simd(i, cpuFlags);
    return simd ? simd : mc_kernel_c(i);
}

// Store and add are chosen together, so both pointers are set or both are null.
BlockOutputPair block_output_simd(int cpuFlags) {
#if DECO_ARCH_X86_64
    if ((cpuFlags & kCpuAvx2) && (cpuFlags & CPU_SSE2)) return {transform_store_avx2, transform_add_avx2};
#endif
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) return {transform_store_sse2, transform_add_sse2};
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return {transform_store_neon, transform_add_neon};
#endif
    (void)cpuFlags;
    return {nullptr, nullptr};
}

BlockPairOutput block_pair_output_simd(int cpuFlags) {
#if DECO_ARCH_X86_64
    if ((cpuFlags & kCpuAvx2) && (cpuFlags & CPU_SSE2)) return {transform_store_pair_avx2, transform_add_pair_avx2};
#endif
#if DECO_ARCH_X86
    // SSE2 has no two-block kernel of its own here; the template wraps the one-block kernel in a
    // function of the pair's signature.
    if (cpuFlags & CPU_SSE2) return {each_of_two<transform_store_sse2>, each_of_two<transform_add_sse2>};
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) return {each_of_two<transform_store_neon>, each_of_two<transform_add_neon>};
#endif
    (void)cpuFlags;
    return {nullptr, nullptr};
}

BlockQuadOutput block_quad_output_simd(int cpuFlags) {
#if defined(DECO_HAVE_AVX512_KERNELS)
    // All three flags are required. With AVX2 masked out but AVX-512 and SSE2 set, the choice
    // drops past both wider versions to the SSE2 one.
    if ((cpuFlags & kCpuAvx512) && (cpuFlags & kCpuAvx2) && (cpuFlags & CPU_SSE2)) {
        return {transform_store_quad_avx512, transform_add_quad_avx512};
    }
#endif
#if DECO_ARCH_X86_64
    if ((cpuFlags & kCpuAvx2) && (cpuFlags & CPU_SSE2)) {
        return {each_pair_of_four<transform_store_pair_avx2>, each_pair_of_four<transform_add_pair_avx2>};
    }
#endif
#if DECO_ARCH_X86
    if (cpuFlags & CPU_SSE2) {
        // Two nested wrappers: the outer splits four blocks into an upper and a lower pair, the
        // inner runs the one-block kernel on each, giving the order 0, 1, 2, 3.
        return {each_pair_of_four<each_of_two<transform_store_sse2>>,
                each_pair_of_four<each_of_two<transform_add_sse2>>};
    }
#endif
#if DECO_ARCH_AARCH64
    if (cpuFlags & kCpuNeon) {
        return {each_pair_of_four<each_of_two<transform_store_neon>>,
                each_pair_of_four<each_of_two<transform_add_neon>>};
    }
#endif
    (void)cpuFlags;
    return {nullptr, nullptr};
}

KernelTable kernel_table_for(int cpuFlags) {
    const ExactIdctFn transform = exact_idct_simd(cpuFlags);
    const BlockOutputPair output = block_output_simd(cpuFlags);
    // Declared without an initialiser, so a member added to KernelTable needs its own assignment
    // below unless the type gives it a default.
    KernelTable table;
    table.transform = transform ? transform : exact_idct;
    table.transformStore = output.store ? output.store : transform_store_c;
    table.transformAdd = output.add ? output.add : transform_add_c;
    const BlockPairOutput pairs = block_pair_output_simd(cpuFlags);
    table.transformStorePair = pairs.store ? pairs.store : transform_store_pair_c;
    table.transformAddPair = pairs.add ? pairs.add : transform_add_pair_c;
    const BlockQuadOutput quads = block_quad_output_simd(cpuFlags);
    table.transformStoreQuad = quads.store ? quads.store : transform_store_quad_c;
    table.transformAddQuad = quads.add ? quads.add : transform_add_quad_c;
    for (int i = 0; i < kMcKernelCount; ++i) table.mc[i] = mc_kernel_for(i, cpuFlags);
    for (int f = 0; f < 4; ++f) {
        const McChromaFn chroma = mc_chroma_simd(f, cpuFlags);
        table.mcChroma[f] = chroma ? chroma : mc_chroma_c(f);
    }
    const PictureCopyFn copy = picture_copy_simd(cpuFlags);
    table.pictureCopy = copy ? copy : picture_copy_c;
    const AdpcmFrameFn adpcm = adpcm_frame_simd(cpuFlags);
    table.adpcmFrame = adpcm ? adpcm : adpcm_frame_c;
    return table;
}

ExportIdctTable export_idct_for(int cpuFlags) {
    // The first two entries share one C function; the third has its own.
    ExportIdctTable table = {idct_mmx_c, idct_mmx_c, idct_sse2_c};
#if DECO_HAVE_MMX_INTRINSICS
    if (cpuFlags & CPU_MMX) {
        table.mmx = idct_mmx_simd;
        // idct_xmm and idct_mmx give the same results, so a processor
        // without the shuffle still gets MMX speed.
        table.xmm = (cpuFlags & CPU_SSE) ? idct_xmm_simd : idct_mmx_simd;
    }
#endif
#if DECO_ARCH_X86
    // Tested apart from CPU_MMX, so this entry can be SIMD while the other two stay in C.
    if (cpuFlags & CPU_SSE2) table.sse2 = idct_sse2_simd;
#endif
    return table;
}

}  // namespace deco
