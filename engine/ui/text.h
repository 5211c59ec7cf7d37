// A text label. The text is kept exactly as written; the window lays it out in the object's
// rect with the alignment.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/render/color.h"

namespace kale {

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Component {
 public:
  std::string text;
  int fontSize = 36;  // pixels at the canvas's reference resolution
  Color color;
  TextAlignment alignment = TextAlignment::MiddleCenter;

  void SetText(std::string value) { text = std::move(value); }
};

}  // namespace kale
