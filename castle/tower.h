#pragma once

#include <vector>

#include "engine/component.h"

namespace kale {

// A collectible tower: three counted strikes bring it down, five bricks at a time.
class Tower : public Component {
 public:
  int ID = 0;
  int life = 3;
  int baseLife = 1;
  std::vector<ObjectRef> bricks;
  std::vector<ObjectRef> bricks_base;

  void OnFirstFrame() override;
};

}  // namespace kale
