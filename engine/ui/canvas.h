// The root of a UI tree. A screen canvas covers the screen: it lays its tree out on the
// reference resolution and scales it to the actual screen, blending between matching the
// screen's width and its height (`matchWidthOrHeight` 0 matches the width, 1 the height, in
// between a geometric blend), so a layout made for 1080 x 1920 keeps its proportions on any
// phone. A world canvas is placed by its node, like any object, at `scale` metres per canvas
// unit; its size is its UIRect's `sizeDelta` about its pivot.
//
// Canvases below another canvas lay out like plain UI objects; switching one off hides its tree.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/fraction.h"
#include "engine/ui/ui_rect.h"

namespace kale {

enum class CanvasMode { Screen, World };

class Canvas : public Component {
 public:
  CanvasMode renderMode = CanvasMode::Screen;
  Vec2 referenceResolution{1080, 1920};
  Fraction matchWidthOrHeight = 0.5f;
  // Screen canvases with a higher order draw over lower ones (and take presses first).
  int sortOrder = 0;
  float scale = 0.01f;  // world canvases: metres per canvas unit

  // Screen pixels per canvas unit on a screen of this size.
  float ScaleFactor(int screenWidth, int screenHeight) const;
  // The canvas's own frame: the whole screen for a screen canvas, its rect for a world canvas.
  UIFrame RootFrame(int screenWidth, int screenHeight) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace kale
