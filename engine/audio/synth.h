// The synthesiser: a sound's recipe made into samples, once, when mixing starts.
#pragma once

#include <vector>

#include "engine/audio/sound.h"

namespace kale {

// The samples of `sound` at `rate`, one channel, in -1..1 for layers whose gains sum to 1 or
// less. The same recipe always gives the same samples: noise comes from a generator of its own,
// seeded by the sound's name and layer, never from the game's random generator (whose draws
// would change the match).
std::vector<float> Synthesize(const SoundDef& sound, int rate = kSampleRate);

}  // namespace kale
