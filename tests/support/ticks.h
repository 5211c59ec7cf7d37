// Running a test world forward: a number of frames, or a stretch of game time.
#pragma once

#include "engine/world.h"

namespace kale::test {

inline void TickFrames(World& world, int frames, double dt = 1.0 / 60) {
  for (int i = 0; i < frames; ++i)
    world.Tick(dt);
}

inline void TickFor(World& world, double seconds, double dt = 1.0 / 60) {
  double until = world.time().time + seconds;
  while (world.time().time + 1e-9 < until)
    world.Tick(dt);
}

}  // namespace kale::test
