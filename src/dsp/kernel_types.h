// Signatures of the DSP kernels and the tables that hold a chosen set.
#pragma once
#include <cstddef>
#include <cstdint>

namespace deco {

using TransformFn = void (*)(std::int16_t *block);
// Transforms block and stores it (intra) or adds it (inter) to the 8x8
// pixels at dst, clamped to 0..253; leaves the block all zero, ready for
// the next macroblock's coefficients.
using BlockOutputFn = void (*)(std::int16_t *block, std::uint8_t *dst, std::int32_t stride);
// The same for two blocks at once, A to dstA and B to dstB, with one stride.
using BlockPairOutputFn = void (*)(std::int16_t *blockA, std::int16_t *blockB, std::uint8_t *dstA,
                                   std::uint8_t *dstB, std::int32_t stride);
// The same for the four luma blocks of a macroblock, block k at blocks +
// 64 k: blocks 0 and 1 go to dst and dst + 8, blocks 2 and 3 eight rows
// below.
using BlockQuadOutputFn = void (*)(std::int16_t *blocks, std::uint8_t *dst, std::int32_t stride);
using IdctFn = TransformFn;
// Copies a finished picture of `bytes` bytes into a ring slot.
using PictureCopyFn = void (*)(std::uint8_t *dst, const std::uint8_t *src, std::size_t bytes);
struct AdpcmState;
// Decodes one ADPCM frame: 160 bytes of code words into 640 bytes of samples.
using AdpcmFrameFn = void (*)(AdpcmState *state, const std::uint8_t *codes, std::uint8_t *pcm);
using McKernelFn = void (*)(const std::uint8_t *src, std::uint8_t *dst, std::int32_t dstStride,
                            std::int32_t srcStride, std::int32_t n);
// Both 8 x 8 chroma areas of a macroblock with one interpolation, U from
// srcU to dstU and V from srcV to dstV, all rows `stride` apart: what the
// narrow kernel does on each plane, in one call.
using McChromaFn = void (*)(const std::uint8_t *srcU, const std::uint8_t *srcV, std::uint8_t *dstU,
                            std::uint8_t *dstV, std::int32_t stride);

// What the decoder runs: its exact transform, alone and fused with the
// output of one block, of two or of a macroblock's four luma blocks, the
// eight motion-compensation kernels in the order rec, recc, rech, rechc,
// recv, recvc, rec4, rec4c (so the kernel for the half-pixel flags f,
// horizontal in bit 0 and vertical in bit 1, is mc[2f] for a 16-wide area
// and mc[2f + 1] for an 8-wide one), the chroma pair for each f, the copy
// into a ring slot, and the ADPCM frame decoder.
struct KernelTable {
    TransformFn transform;
    BlockOutputFn transformStore, transformAdd;
    BlockPairOutputFn transformStorePair, transformAddPair;
    BlockQuadOutputFn transformStoreQuad, transformAddQuad;
    McKernelFn mc[8];
    McChromaFn mcChroma[4];
    PictureCopyFn pictureCopy;
    AdpcmFrameFn adpcmFrame;
};

// What the exported fast transforms idct_mmx, idct_xmm and idct_sse2 run.
struct ExportIdctTable {
    IdctFn mmx, xmm, sse2;
};

}  // namespace deco
