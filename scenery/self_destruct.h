#pragma once

#include "engine/component.h"

namespace kale {

// Removes its object a set number of seconds after its first frame; 0 means never.
class SelfDestruct : public Component {
 public:
  float selfdestruct_in = 4;

  void OnFirstFrame() override;
};

}  // namespace kale
