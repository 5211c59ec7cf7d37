#include "engine/animation/animation_world.h"

#include <algorithm>
#include <functional>

#include "engine/animation/animator.h"

namespace kale {

std::vector<std::pair<const Animator*, uint64_t>>::iterator AnimationWorld::FindId(
    const Animator* a) {
  return std::lower_bound(ids_.begin(), ids_.end(), a, [](const auto& entry, const Animator* key) {
    return std::less<const Animator*>()(entry.first, key);
  });
}

void AnimationWorld::Register(Animator& animator) {
  auto at = FindId(&animator);
  if (at != ids_.end() && at->first == &animator) return;
  uint64_t id = nextId_++;
  ids_.insert(at, {&animator, id});
  animators_.push_back({&animator, id});
}

void AnimationWorld::Unregister(Animator& animator) {
  auto at = FindId(&animator);
  if (at == ids_.end() || at->first != &animator) return;
  ids_.erase(at);
  std::erase_if(animators_, [&](const Entry& e) { return e.animator == &animator; });
}

void AnimationWorld::AnimationAdvance(float dt) {
  // Clip events run game code, which may switch animators on or off (and so change the list)
  // while we go through it: work on a copy (kept between frames) and skip whoever signed out
  // meanwhile.
  current_.assign(animators_.begin(), animators_.end());
  for (const Entry& e : current_) {
    auto it = FindId(e.animator);
    if (it == ids_.end() || it->first != e.animator || it->second != e.id) continue;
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
