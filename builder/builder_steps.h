// What both builder kinds (AIManager and the spare AIYedek) do alike: the pause before a walk,
// the arrival test, keeping the level's tower lists for regrowth, and unloading the back.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/handle.h"

namespace kale {

class NavAgent;
class World;

// The short random pause at the start of a walk, drawn from [from, to) once per walk (`drawn`
// is 0 until then) and counted down in `delay`; true while it lasts.
bool Pausing(World& world, int& drawn, float& delay, float from, float to);

// At the end of its path and standing still (or with no path at all).
bool Arrived(const NavAgent& agent);

// Copies the walk-to points and the towers, pair by pair, into the lists that regrowth brings
// towers back from; the towers' list must be at least as long as the points'.
void KeepTowerLists(const std::vector<ObjectRef>& points, const std::vector<ObjectRef>& towers,
                    std::vector<ObjectRef>& keptPoints, std::vector<ObjectRef>& keptTowers);

// The back emptied brick by brick: from the last group to the first and, in each, from the last
// brick to the first, passing over bricks already off. Each group goes off once it is bare.
class Unloading {
 public:
  explicit Unloading(const std::vector<ObjectRef>& groups)
      : groups_(groups), group_(groups.size()) {}
  // Switches the next brick off and answers true, or false once every group is off.
  bool TakeNextBrick();

 private:
  const std::vector<ObjectRef>& groups_;
  size_t group_;    // the group being emptied, one past it before the first
  int brick_ = -1;  // the next brick to look at in it
  bool started_ = false;
};

}  // namespace kale
