#pragma once

#include "engine/component.h"

namespace kale {

// Spins its object about its own up axis at 20 degrees per second of game time (the HP
// tower's diamond).
class RotateDiamond : public Component {
 public:
  void OnFrame() override;
};

}  // namespace kale
