#include "dsp/kernel_table.h"

#include <atomic>

#include "dsp/idct_int.h"
#include "dsp/mc_kernels.h"

namespace deco {

KernelTable g_kernels;

namespace {
std::atomic<bool> g_forceReference{false};
}

McKernelFn mc_kernel_best(int i) {
    McKernelFn simd = g_forceReference.load(std::memory_order_relaxed) ? nullptr : mc_kernel_simd(i);
    return simd ? simd : mc_kernel_c(i);
}

// Refills the table at once, so that a test can switch paths between
// decodes without starting the library again.
void force_reference_kernels(bool on) {
    g_forceReference = on;
    init_kernel_table();
}

void init_kernel_table() {
    // The SSE2 transform gives the same bits as the plain one.
    const IdctIntFn transform = g_forceReference ? nullptr : idct_int_simd();
    g_kernels.transform = transform ? transform : idct_int;
    g_kernels.rec = mc_kernel_best(0);
    g_kernels.recc = mc_kernel_best(1);
    g_kernels.rech = mc_kernel_best(2);
    g_kernels.rechc = mc_kernel_best(3);
    g_kernels.recv = mc_kernel_best(4);
    g_kernels.recvc = mc_kernel_best(5);
    g_kernels.rec4 = mc_kernel_best(6);
    g_kernels.rec4c = mc_kernel_best(7);
}

}  // namespace deco
