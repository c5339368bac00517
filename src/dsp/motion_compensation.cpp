// PLACEHOLDER (to be replaced by the prediction's owner): leaves the target as it is.
#include "dsp/motion_compensation.h"

namespace deco {
void predict_macroblock(DecoPlayer *, std::int32_t, std::int32_t) {}
void predict_macroblock_4v(DecoPlayer *, std::int32_t, std::int32_t) {}
}  // namespace deco
