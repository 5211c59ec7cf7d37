// A text label. The text is kept exactly as written; the window lays it out in the object's
// rect with the alignment. An outline (a width in the same reference pixels as the font size)
// rings every glyph in its own colour, so a popup reads over any ground; a symbol of the font
// (a crossed pair of swords, a pointing hand) serves as an icon the same way.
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
  float outlineWidth = 0;  // pixels at the canvas's reference resolution; 0 for none
  Color outlineColor = Color::Black();

  void SetText(std::string value) { text = std::move(value); }
};

}  // namespace kale
