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
    current_.reserve(1024);
    slots_.reserve(1024);
    freeSlots_.reserve(1024);
  }

  // Animators sign in when they are switched on and out when switched off or destroyed.
  void Register(Animator& animator);
  void Unregister(Animator& animator);
  int animatorCount() const { return signedIn_; }

  void AnimationAdvance(float dt) override;
  void OnSceneCleared() override;

 private:
  // Where a signed-in animator is kept: the animator holds its slot's number, and the slot the
  // id of the sign-in, so that whether an entry still stands is read without touching an
  // animator that may be gone.
  struct Slot {
    Animator* animator = nullptr;
    uint64_t id = 0;  // 0 while free
  };
  struct Entry {
    uint32_t slot;
    uint64_t id;  // tells a re-registered animator from the entry of an earlier sign-in
  };
  bool Stands(const Entry& e) const { return e.slot < slots_.size() && slots_[e.slot].id == e.id; }
  bool SignedIn(const Animator& animator) const;
  // Asks for what the steps a little after the k-th entry of `current_` will read.
  void PrefetchAhead(size_t k) const;

  World& world_;
  // In sign-in order; an entry whose animator signed out stays until the next step drops it.
  std::vector<Entry> animators_;
  std::vector<Entry> current_;  // the copy being advanced
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  int signedIn_ = 0;
  uint64_t nextId_ = 1;
};

}  // namespace kale
