// The player the headless runner puts in front of the game: it taps to start each match and
// then plays the blue builder through the joystick, as a person would. It looks at the game but
// acts only through input.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace kale {

class World;
class GameManager;
class MyGameManager;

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
  // The match controller and the level loader, looked up once per scene (again only while the
  // scene has none that is active).
  MyGameManager* FindMatch(World& world);

  BotMode mode_;
  int scenesSeen_ = -1;
  Ref<MyGameManager> match_;
  Ref<GameManager> loader_;
  std::vector<ObjectRef> rocks_;
  uint64_t rocksVersion_ = ~uint64_t(0);
  bool touching_ = false;
  ObjectRef level_;  // the match controller of the level being played
  Vec3 lastPosition_;
  double stuckSince_ = -1;
  int detourSign_ = 1;
};

}  // namespace kale
