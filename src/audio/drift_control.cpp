// PLACEHOLDER (to be replaced by the drift control's owner): does nothing.
#include "audio/drift_control.h"

namespace deco {
void audio_drift_step(DecoPlayer *) {}
}  // namespace deco
