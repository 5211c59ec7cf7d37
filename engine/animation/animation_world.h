// The animation service: advances every enabled animator on an active object once per frame,
// in the frame's animation step, in the order in which the animators were switched on.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/world.h"

namespace kale {

class Animator;

class AnimationWorld : public Service {
 public:
  explicit AnimationWorld(World& world) : world_(world) {}

  // Animators sign in when they are switched on and out when switched off or destroyed.
  void Register(Animator& animator);
  void Unregister(Animator& animator);
  int animatorCount() const { return int(animators_.size()); }

  void AnimationAdvance(float dt) override;
  void OnSceneCleared() override;

 private:
  struct Entry {
    Animator* animator;
    uint64_t id;  // tells a re-registered animator from the entry of an earlier sign-in
  };

  World& world_;
  std::vector<Entry> animators_;
  std::vector<Entry> current_;  // the copy being advanced
  std::unordered_map<const Animator*, uint64_t> ids_;
  uint64_t nextId_ = 1;
};

}  // namespace kale
