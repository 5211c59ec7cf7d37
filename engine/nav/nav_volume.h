// A box that shapes the navigation mesh, authored in content.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace kale {

// `size` is centred on the node and scaled and rotated with it. Switching the box on or off,
// or destroying it, updates the mesh before the next agent update or query; moving it does
// not (see NavMeshWorld::MarkDirty).
class NavVolume : public Component {
 public:
  Vec3 size = Vec3::One();

  // True for a box cut out of the mesh, false for walkable ground.
  virtual bool cutsOut() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace kale
