/* Compiled, not run: the public header under each C and C++ standard a host
 * may use, with every warning an error. */
#include <deco/deco.h>

int deco_header_pedantic(void);

int deco_header_pedantic(void) {
    DecoChannelStats stats;
    DecoOverlay overlay;
    stats.size = (uint32_t)sizeof stats;
    overlay.size = (uint32_t)sizeof overlay;
    return (int)(stats.size + overlay.size) + DECO_VERSION + CPU_SSE2 + (int)sizeof(DecoPlayer);
}
