// What the animation tests share: a content folder of their own, written from text, and
// components that count the operations clip events call on them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/world.h"

namespace kale::test {

// A fresh content folder under the temp directory, removed at the end of the test.
class ScratchContent {
 public:
  ScratchContent();
  ~ScratchContent();
  ScratchContent(const ScratchContent&) = delete;
  ScratchContent& operator=(const ScratchContent&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Writes root/NAME.json.
  void Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path root_;
};

// Counts "Hit", "ChopTower" and "GetUp"; GetUp also ends the fall, as the builder's does.
class AnimTestCounter : public Component {
 public:
  int hits = 0;
  int chops = 0;
  int getUps = 0;
  void Hit() { ++hits; }
  void ChopTower() { ++chops; }
  void GetUp();
};

// Also registers "Hit"; with `broken` set its Hit uses a none reference first.
class AnimTestWitness : public Component {
 public:
  int hits = 0;
  bool broken = false;
  ObjectRef target;
  void Hit();
};

// "Hit" writes its object's name into `log`, so that a test reads the order of the events of
// several animators.
class AnimTestLogger : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  void Hit() { log->push_back(gameObject().name()); }
};

// "Swap" makes its object's Animator play `next` instead, from inside a clip event.
class AnimTestSwapper : public Component {
 public:
  std::string next;
  int swaps = 0;
  void Swap();
};

// "Switch" switches the Animator of `off` off and that of `on` on, from inside a clip event.
class AnimTestSwitcher : public Component {
 public:
  ObjectRef off, on;
  void Switch();
};

// An object named `name` with an Animator playing `controller`.
Animator& MakeAnimated(World& world, const std::string& name, const std::string& controller,
                       GameObject* parent = nullptr);
// Runs `frames` frames of `seconds` each.
void RunFrames(World& world, int frames, double seconds);

}  // namespace kale::test
