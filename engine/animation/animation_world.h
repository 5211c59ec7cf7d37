// The animation service: advances every enabled animator on an active object once per frame,
// in the frame's animation step, in the order in which the animators were switched on.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/world.h"

namespace kale {

class Animator;

class AnimationWorld : public Service {
 public:
  explicit AnimationWorld(World& world) : world_(world) {
    // Room for a busy scene, so that an animator switched on in a frame grows no list.
    animators_.reserve(1024);
    current_.reserve(1024);
    ids_.reserve(1024);
  }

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
  // The id of each signed-in animator, sorted by animator (a flat list: signing in allocates
  // nothing while there is room).
  std::vector<std::pair<const Animator*, uint64_t>> ids_;
  std::vector<std::pair<const Animator*, uint64_t>>::iterator FindId(const Animator* a);
  uint64_t nextId_ = 1;
};

}  // namespace kale
