// PLACEHOLDER (to be replaced by the transform's owner).
#include "dsp/idct_int.h"

namespace deco {
void idct_int(std::int16_t *) {}
}  // namespace deco
