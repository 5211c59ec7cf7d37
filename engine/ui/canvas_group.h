// Fades a UI subtree and can make its buttons ignore presses. Alphas of nested groups multiply.
#pragma once

#include "engine/component.h"
#include "engine/ui/fraction.h"

namespace kale {

class CanvasGroup : public Component {
 public:
  Fraction alpha = 1.0f;
  bool interactable = true;  // false: no button under it takes a press or a click
};

}  // namespace kale
