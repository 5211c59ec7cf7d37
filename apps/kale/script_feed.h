// Plays a kale-sim input script into the windowed game, so that one script drives both: the
// actions are the runner's, due at the same frames, with touch and click pixels (written for a
// 1080 x 1920 screen) scaled to the window's screen. As in the runner, a script's first finger
// down is the floating joystick, as a player's is, and its `joystick` lines set the stick directly.
// Its `pause` sends the app to the background until its `resume`: no frames run, game time stands
// still, and the script's own clock (game time plus the time spent away) goes on.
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
  // Failed `set` and `call` lines are reported on `err` and the run goes on. False when the app
  // is in the background: the frame must not run, and its length counts as time spent away.
  bool BeforeFrame(World& world, double& dt, std::ostream& err);
  // The script's clock: game time plus the time spent in the background.
  double Clock(const World& world) const;

 private:
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  double away_ = 0;
};

}  // namespace kale
