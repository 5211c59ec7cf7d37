// A box cut out of the navigation mesh.
#pragma once

#include "engine/nav/nav_volume.h"

namespace kale {

// Removes the walkable ground inside the box, and a floor under it too low for an agent to
// stand beneath. The mesh keeps the agent radius away from its sides.
class NavObstacle final : public NavVolume {
 public:
  bool cutsOut() const override { return true; }
};

}  // namespace kale
