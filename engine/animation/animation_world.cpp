#include "engine/animation/animation_world.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/object.h"
#include "engine/prefetch.h"

namespace kale {

bool AnimationWorld::SignedIn(const Animator& animator) const {
  int at = animator.animationIndex_;
  return at >= 0 && size_t(at) < animators_.size() && animators_[size_t(at)] == &animator;
}

void AnimationWorld::Register(Animator& animator) {
  if (SignedIn(animator)) return;
  animator.animationIndex_ = int(animators_.size());
  animators_.push_back(&animator);
  ++signedIn_;
}

void AnimationWorld::Unregister(Animator& animator) {
  if (!SignedIn(animator)) return;
  animators_[size_t(animator.animationIndex_)] = nullptr;
  animator.animationIndex_ = -1;
  --signedIn_;
}

namespace {
// In a crowd each animator and its nodes lie far from the last one's, and a step mostly waits
// for them. So the walk asks ahead, in two stages: for the animator this many entries on (what
// its step reads lies at its start), and for the nodes posed by the one half as far on (whose
// animator was asked for earlier) with its object's flags, so that the loads overlap the steps
// in between.
constexpr size_t kAskAhead = 16;
}  // namespace

void AnimationWorld::PrefetchAhead(size_t k, size_t end) const {
  if (k + kAskAhead < end) {
    if (const Animator* a = animators_[k + kAskAhead]) a->PrefetchStep();
  }
  if (k + kAskAhead / 2 < end) {
    if (const Animator* a = animators_[k + kAskAhead / 2]) a->PrefetchPose();
  }
}

void AnimationWorld::AnimationAdvance(float dt) {
  // Clip events run game code, which may switch animators on or off while we go through the
  // list: who signs out leaves an empty place, who signs in goes after `end` and waits for the
  // next step. The places left empty are closed on the way, so the walk reads the list once.
  size_t end = animators_.size();
  size_t kept = 0;
  uint64_t clears = clears_;
  for (size_t k = 0; k < end; ++k) {
    PrefetchAhead(k, end);
    Animator* a = animators_[k];
    if (!a) continue;
    if (kept != k) {
      animators_[kept] = a;
      animators_[k] = nullptr;
      a->animationIndex_ = int(kept);
    }
    ++kept;
    if (!a->isActiveAndEnabled()) continue;
    world_.Guard(*a, "animation step", [&] { a->Advance(dt); });
    // A scene cleared by an event took every animator of this step with it.
    if (clears_ != clears) return;
  }
  for (size_t k = end; k < animators_.size(); ++k) {
    Animator* a = animators_[k];
    if (!a) continue;
    animators_[kept] = a;
    a->animationIndex_ = int(kept);
    ++kept;
  }
  animators_.resize(kept);
}

void AnimationWorld::OnSceneCleared() {
  animators_.clear();
  signedIn_ = 0;
  ++clears_;
}

}  // namespace kale
