// A coloured rectangle of UI, optionally filled only in part: life bars fill from the left,
// timers fill round. `fillAmount` is a fraction, clamped to 0..1 on every write.
#pragma once

#include "engine/component.h"
#include "engine/render/color.h"
#include "engine/ui/fraction.h"

namespace kale {

enum class FillMethod { Horizontal, Vertical, Radial };

class Image : public Component {
 public:
  Color color;
  Fraction fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::Horizontal;  // horizontal from the left, vertical from
                                                   // the bottom, radial clockwise from the top

  void SetFillAmount(float amount) { fillAmount = amount; }
};

}  // namespace kale
