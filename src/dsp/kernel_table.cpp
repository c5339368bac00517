#include "dsp/kernel_table.h"

#include <atomic>

#include "dsp/idct_int.h"
#include "dsp/mc_kernels.h"

namespace deco {

KernelTable g_kernels;

namespace {
std::atomic<bool> g_forceReference{false};
}

void force_reference_kernels(bool on) { g_forceReference = on; }

void init_kernel_table() {
    McKernelFn chosen[kMcKernelCount];
    for (int i = 0; i < kMcKernelCount; ++i) {
        McKernelFn simd = g_forceReference ? nullptr : mc_kernel_simd(i);
        chosen[i] = simd ? simd : mc_kernel_c(i);
    }
    const IdctIntFn transform = g_forceReference ? nullptr : idct_int_simd();
    g_kernels.transform = transform ? transform : idct_int;
    g_kernels.rec = chosen[0];
    g_kernels.recc = chosen[1];
    g_kernels.rech = chosen[2];
    g_kernels.rechc = chosen[3];
    g_kernels.recv = chosen[4];
    g_kernels.recvc = chosen[5];
    g_kernels.rec4 = chosen[6];
    g_kernels.rec4c = chosen[7];
}

}  // namespace deco
