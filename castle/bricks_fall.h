#pragma once

#include <vector>

#include "engine/component.h"

namespace kale {

// A set of loose bricks that bursts apart: the load a builder drops when it stumbles.
class BricksFall : public Component {
 public:
  std::vector<ObjectRef> bricks;
  float explosionForce = 5;
  bool explodeMe = false;
  int explode = 0;

  void OnFrame() override;
  void Explode();
};

}  // namespace kale
