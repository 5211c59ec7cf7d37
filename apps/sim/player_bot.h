// The player the headless runner puts in front of the game: it taps to start each match and
// then plays the blue builder through the joystick, as a person would. It looks at the game but
// acts only through input.
#pragma once

#include <optional>

#include "engine/handle.h"
#include "engine/math.h"

namespace kale {

class World;

enum class BotMode { None, Idle, Bot };

class PlayerBot {
 public:
  explicit PlayerBot(BotMode mode) : mode_(mode) {}

  // Feeds this frame's input, before the frame runs.
  void BeforeFrame(World& world);

 private:
  // Where the builder should go now; none to stand still.
  std::optional<Vec3> ChooseTarget(World& world);
  Vec2 SteerTowards(World& world, const Vec3& from, const Vec3& to);

  BotMode mode_;
  bool touching_ = false;
  ObjectRef level_;  // the match controller of the level being played
  Vec3 lastPosition_;
  double stuckSince_ = -1;
  int detourSign_ = 1;
};

}  // namespace kale
