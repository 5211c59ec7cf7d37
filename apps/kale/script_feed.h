// Plays a kale-sim input script into the windowed game, so that one script drives both: the
// actions are the runner's, due at the same frames, with touch and click pixels (written for a
// 1080 x 1920 screen) scaled to the window's screen. As in the runner, a script's first finger
// down is the floating joystick, as a player's is, and its `joystick` lines set the stick directly.
#pragma once

#include <iosfwd>
#include <vector>

#include "apps/sim/script.h"

namespace kale {

class World;

class ScriptFeed {
 public:
  ScriptFeed() = default;
  explicit ScriptFeed(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}

  // Applies what is due before the next frame, whose length is `dt` (a `dt` line changes it).
  // Failed `set` and `call` lines are reported on `err` and the run goes on.
  void BeforeFrame(World& world, double& dt, std::ostream& err);

 private:
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
};

}  // namespace kale
