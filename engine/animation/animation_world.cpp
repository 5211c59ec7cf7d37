#include "engine/animation/animation_world.h"

#include <algorithm>

#include "engine/animation/animator.h"

namespace kale {

void AnimationWorld::Register(Animator& animator) {
  if (ids_.count(&animator)) return;
  uint64_t id = nextId_++;
  ids_[&animator] = id;
  animators_.push_back({&animator, id});
}

void AnimationWorld::Unregister(Animator& animator) {
  if (!ids_.erase(&animator)) return;
  std::erase_if(animators_, [&](const Entry& e) { return e.animator == &animator; });
}

void AnimationWorld::AnimationAdvance(float dt) {
  // Clip events run game code, which may switch animators on or off (and so change the list)
  // while we go through it: work on a copy (kept between frames) and skip whoever signed out
  // meanwhile.
  current_.assign(animators_.begin(), animators_.end());
  for (const Entry& e : current_) {
    auto it = ids_.find(e.animator);
    if (it == ids_.end() || it->second != e.id) continue;
    Animator& a = *e.animator;
    if (!a.isActiveAndEnabled()) continue;
    world_.Guard(a, "animation step", [&] { a.Advance(dt); });
  }
}

void AnimationWorld::OnSceneCleared() {
  animators_.clear();
  ids_.clear();
}

}  // namespace kale
