#pragma once

#include "engine/component.h"

namespace kale {

// One brick icon of a builder's carried-brick display, with its count label.
class BrickImage : public Component {
 public:
  ObjectRef text;
};

}  // namespace kale
