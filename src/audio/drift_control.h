#pragma once
#include "audio/audio_engine.h"
#include "deco/deco.h"

namespace deco {

// Keeps the waiting audio in step with the pictures waiting in the ring;
// true when it moved the play position.
bool audio_drift_step(AudioEngine *engine, DecoPlayer *player);

}  // namespace deco
