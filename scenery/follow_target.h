#pragma once

#include "engine/component.h"

namespace kale {

// Keeps its object at a fixed horizontal offset from a target; the height never changes.
// The end-of-match cameras carry one, and the end sequences switch it off.
class FollowTarget : public Component {
 public:
  float xoffset = 0;
  float zoffset = 0;
  NodeRef target;
  bool follow = false;

  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace kale
