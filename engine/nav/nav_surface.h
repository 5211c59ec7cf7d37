// Walkable ground for the navigation mesh.
#pragma once

#include "engine/nav/nav_volume.h"

namespace kale {

// A walkable box. Its upward faces (no steeper than the mesh's slope limit) become walkable;
// its sides and underside block.
class NavSurface final : public NavVolume {
 public:
  bool cutsOut() const override { return false; }
};

}  // namespace kale
