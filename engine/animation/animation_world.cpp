#include "engine/animation/animation_world.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/object.h"
#include "engine/prefetch.h"

namespace kale {

bool AnimationWorld::SignedIn(const Animator& animator) const {
  int slot = animator.animationSlot_;
  return slot >= 0 && size_t(slot) < slots_.size() && slots_[size_t(slot)].animator == &animator;
}

void AnimationWorld::Register(Animator& animator) {
  if (SignedIn(animator)) return;
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = uint32_t(slots_.size());
    slots_.emplace_back();
  }
  uint64_t id = nextId_++;
  slots_[slot] = {&animator, id};
  animator.animationSlot_ = int(slot);
  animators_.push_back({slot, id});
  ++signedIn_;
}

void AnimationWorld::Unregister(Animator& animator) {
  if (!SignedIn(animator)) return;
  uint32_t slot = uint32_t(animator.animationSlot_);
  slots_[slot] = {};
  freeSlots_.push_back(slot);
  animator.animationSlot_ = -1;
  --signedIn_;
}

namespace {
// In a crowd each animator and its object lie far from the last one's, and a step mostly waits
// for them: the animator this many entries on is asked for, and the object, layers, bindings and
// parameters of the one half as far on (whose animator was asked for earlier), so that the loads
// overlap the steps in between.
constexpr size_t kAskAhead = 16;
}  // namespace

void AnimationWorld::PrefetchAhead(size_t k) const {
  if (k + kAskAhead < current_.size()) {
    const Entry& e = current_[k + kAskAhead];
    if (Stands(e)) PrefetchBytes(slots_[e.slot].animator, sizeof(Animator));
  }
  if (k + kAskAhead / 2 < current_.size()) {
    const Entry& e = current_[k + kAskAhead / 2];
    if (Stands(e)) {
      const Animator& a = *slots_[e.slot].animator;
      PrefetchBytes(&a.gameObject(), sizeof(GameObject));
      __builtin_prefetch(a.layers_.data());
      __builtin_prefetch(a.bound_.data());
      __builtin_prefetch(a.values_.data());
    }
  }
}

void AnimationWorld::AnimationAdvance(float dt) {
  std::erase_if(animators_, [&](const Entry& e) { return !Stands(e); });
  // Clip events run game code, which may switch animators on or off (and so change the list)
  // while we go through it: work on a copy (kept between frames) and skip whoever signed out
  // meanwhile.
  current_.assign(animators_.begin(), animators_.end());
  for (size_t k = 0; k < current_.size(); ++k) {
    PrefetchAhead(k);
    const Entry& e = current_[k];
    if (!Stands(e)) continue;
    Animator& a = *slots_[e.slot].animator;
    if (!a.isActiveAndEnabled()) continue;
    world_.Guard(a, "animation step", [&] { a.Advance(dt); });
  }
}

void AnimationWorld::OnSceneCleared() {
  animators_.clear();
  slots_.clear();
  freeSlots_.clear();
  signedIn_ = 0;
}

}  // namespace kale
