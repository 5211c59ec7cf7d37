#pragma once

#include "engine/component.h"

namespace kale {

// Turns its object to face the screen: each frame it takes the main camera's rotation, so a
// world canvas on it (a popup over a castle or a builder) reads flat on from any height and
// either side of the field. Where it stands is left to its parent.
class FaceCamera : public Component {
 public:
  void OnFrame() override;
};

}  // namespace kale
