// Plays an input script into a world, for both apps: each line is applied before the first frame
// that ends at or after its time. Touch and click pixels (written for a 1080 x 1920 screen) are
// scaled to the screen the input has. A script's first finger down is the floating joystick, as a
// player's is, and its `joystick` lines set the stick directly. Its `pause` sends the app to the
// background until its `resume`: no frames run, game time stands still, and the script's own
// clock (game time plus the time spent away) goes on.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "apps/common/script.h"

namespace kale {

class World;
class Recorder;

class ScriptFeed {
 public:
  ScriptFeed() = default;
  // `prefix` starts the lines that report a failed `set` or `call` ("kale: ").
  explicit ScriptFeed(std::vector<ScriptAction> actions, std::string prefix = "")
      : actions_(std::move(actions)), prefix_(std::move(prefix)) {}

  // A recorder hears the `set` and `call` lines played (the input they feed it hears through
  // the world's input).
  void SetRecorder(Recorder* recorder) { recorder_ = recorder; }

  // Applies what is due before the next frame, whose length is `dt` (a `dt` line changes it).
  // Failed `set` and `call` lines are reported on `err` and the run goes on. False when the app
  // is in the background: the frame must not run, and its length counts as time spent away.
  bool BeforeFrame(World& world, double& dt, std::ostream& err);
  // The script's clock: game time plus the time spent in the background.
  double Clock(const World& world) const;

 private:
  std::vector<ScriptAction> actions_;
  std::string prefix_;
  Recorder* recorder_ = nullptr;
  size_t next_ = 0;
  double away_ = 0;
};

}  // namespace kale
