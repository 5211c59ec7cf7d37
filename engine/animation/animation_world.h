// The animation service: advances every enabled animator on an active object once per frame,
// in the frame's animation step, in the order in which the animators were switched on.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world.h"

namespace kale {

class Animator;

class AnimationWorld : public Service {
 public:
  explicit AnimationWorld(World& world) : world_(world) {
    // Room for a busy scene, so that an animator switched on in a frame grows no list.
    animators_.reserve(1024);
  }

  // Animators sign in when they are switched on and out when switched off or destroyed.
  void Register(Animator& animator);
  void Unregister(Animator& animator);
  int animatorCount() const { return signedIn_; }

  void AnimationAdvance(float dt) override;
  void OnSceneCleared() override;

 private:
  bool SignedIn(const Animator& animator) const;
  // Asks for what the steps a little after the k-th entry (of the first `end`) will read.
  void PrefetchAhead(size_t k, size_t end) const;

  World& world_;
  // The signed-in animators in sign-in order, each knowing its place here. One that signs out
  // leaves an empty place, which the next step closes as it walks the list (moving who follows
  // down, in order); one that signs in is put at the end.
  std::vector<Animator*> animators_;
  int signedIn_ = 0;
  // Counts the scenes cleared: a clip event that clears the scene ends the step there.
  uint64_t clears_ = 0;
};

}  // namespace kale
