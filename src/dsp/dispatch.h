// The one choice of DSP versions: from the processor's CPU_* flags (already
// masked by whoever asks), the fastest version of each kernel that gives the
// same results as its C reference.
#pragma once
#include "dsp/exact_idct.h"
#include "dsp/kernel_types.h"

namespace deco {

// The decoder's transform and motion-compensation kernels.
KernelTable kernel_table_for(int cpuFlags);
// The kernels behind the exported names idct_mmx, idct_xmm, idct_sse2.
ExportIdctTable export_idct_for(int cpuFlags);
// Motion-compensation kernel i (table order) for these flags.
McKernelFn mc_kernel_for(int i, int cpuFlags);

// The SIMD versions alone, or null where the build or the flags have none;
// for the tests that run them against the C references.
McKernelFn mc_kernel_simd(int i, int cpuFlags);
McChromaFn mc_chroma_simd(int f, int cpuFlags);
ExactIdctFn exact_idct_simd(int cpuFlags);
struct BlockOutputPair {
    BlockOutputFn store, add;
};
BlockOutputPair block_output_simd(int cpuFlags);
struct BlockPairOutput {
    BlockPairOutputFn store, add;
};
BlockPairOutput block_pair_output_simd(int cpuFlags);
struct BlockQuadOutput {
    BlockQuadOutputFn store, add;
};
BlockQuadOutput block_quad_output_simd(int cpuFlags);
AdpcmFrameFn adpcm_frame_simd(int cpuFlags);
PictureCopyFn picture_copy_simd(int cpuFlags);

}  // namespace deco
