/*
 * Advances a walk or an unloading one call at a time: progress lives in the caller's variables or
 * in the Unloading object, so a routine can wait between calls.
 */
#include "builder/builder_steps.h"

#include "engine/nav/nav_agent.h"
#include "engine/world.h"

namespace kale {

bool Pausing(World& world, int& drawn, float& delay, float from, float to) {
  if (drawn == 0) {
    delay = world.random().Range(from, to);
    drawn = 1;
  }
  // Counts down in the very call that draws: a drawn 0.25 with frames of 0.1 answers true, true,
  // false.
  if (delay > 0) delay -= world.time().deltaTime;
  return delay > 0;
}

bool Arrived(const NavAgent& agent) {
  return !agent.pathPending() && agent.remainingDistance() <= agent.stoppingDistance &&
         (!agent.hasPath() || agent.velocity() == Vec3::Zero());
}

void KeepTowerLists(const std::vector<ObjectRef>& points, const std::vector<ObjectRef>& towers,
                    std::vector<ObjectRef>& keptPoints, std::vector<ObjectRef>& keptTowers) {
  for (size_t i = 0; i < points.size(); ++i) {
    keptPoints.push_back(points[i]);
    if (i >= towers.size()) ThrowMissing("tower in the tower lists");
    keptTowers.push_back(towers[i]);
  }
}

bool Unloading::TakeNextBrick() {
  while (true) {
    if (started_) {
      for (; brick_ >= 0; --brick_) {
        GameObject* b = groups_[group_]->node().GetChild(brick_);
        if (!b || !b->activeInHierarchy()) continue;
        b->SetActive(false);
        // Steps past the brick just switched off, as the return skips the loop's own decrement.
        --brick_;
        return true;
      }
      // Reached once the index falls below 0; a group without children comes here at once and goes
      // off without yielding a brick.
      groups_[group_]->SetActive(false);
    }
    if (group_ == 0) return false;
    --group_;
    brick_ = groups_[group_]->node().childCount() - 1;
    started_ = true;
  }
}

}  // namespace kale
