#pragma once

#include "engine/component.h"

namespace kale {

// Removes its object 5 seconds after its first frame, whatever else happens.
class DestroyMe : public Component {
 public:
  void OnFirstFrame() override;
};

}  // namespace kale
