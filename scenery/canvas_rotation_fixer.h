#pragma once

#include "engine/component.h"

namespace kale {

// Pins a world-space canvas to a target's position and keeps it unrotated, so the carried-brick
// icons stay upright however the builder turns.
class CanvasRotationFixer : public Component {
 public:
  NodeRef target;

  void OnFrame() override;
};

}  // namespace kale
