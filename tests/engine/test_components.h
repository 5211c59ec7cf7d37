// Small components for the engine's own tests: they write what happens to them into a journal.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/world.h"

namespace kale::test {

// Lines like "create A/Probe" in the order things happened.
std::vector<std::string>& Journal();

// Records its steps; `label` tells instances apart.
class Probe : public Component {
 public:
  std::string label;
  int frames = 0;
  int physicsSteps = 0;
  ObjectRef target;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Poke();
};

// Uses its `target` every frame: with a none target the step ends at the use.
class TargetUser : public Component {
 public:
  ObjectRef target;
  int reached = 0;  // frames in which the step got past the use
  void OnFrame() override;
};

}  // namespace kale::test
