// The world's side of handles, objects and components: slots, activation, attaching components,
// tag membership and the scheduling of routine runs. Only the engine core reaches these, as the
// navigation service reaches an agent's own side through NavAgentAccess.
#pragma once

#include <memory>

#include "engine/world.h"

namespace kale {

struct WorldAccess {
  static const std::vector<ObjectSlot>& Slots(const World& w) { return w.slots_; }
  static void StartRun(World& w, std::unique_ptr<RoutineRun> run) { w.StartRun(std::move(run)); }
  static std::unique_ptr<RoutineRun> NewRun(World& w) { return w.NewRun(); }
  static void OnActiveChanged(World& w, GameObject& root, bool active) {
    w.OnActiveChanged(root, active);
  }
  static void AttachComponent(World& w, GameObject& object, std::unique_ptr<Component> c) {
    w.AttachComponent(object, std::move(c));
  }
  static void TagMembershipChanged(World& w, int tagId) { w.TagMembershipChanged(tagId); }
};

}  // namespace kale
