/*
 * Works out the frame a UI tree is laid out in: the screen measured in canvas units, or a rect
 * about the canvas's own origin. A canvas is known to UIWorld only between OnEnable and OnDisable.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/registry.h"
#include "engine/ui/ui_world.h"
#include "engine/world.h"

namespace kale {

namespace {
[[maybe_unused]] const bool kCanvasModes = DeclareEnum<CanvasMode>(
    "canvas mode", {{"screen", CanvasMode::Screen}, {"world", CanvasMode::World}});
}  // namespace

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 ||
      screenHeight <= 0)
    return 1;
  float byWidth = std::log2(float(screenWidth) / referenceResolution.x);
  float byHeight = std::log2(float(screenHeight) / referenceResolution.y);
  float match = matchWidthOrHeight;
  // Blending logarithms makes the mix geometric: 1080 x 2400 against 1080 x 1920 gives 0 and about
  // 0.32, so a match of 0.5 yields a scale of about 1.118.
  return std::exp2(byWidth + (byHeight - byWidth) * match);
}

UIFrame Canvas::RootFrame(int screenWidth, int screenHeight) const {
  UIFrame f;
  if (renderMode == CanvasMode::Screen) {
    float s = ScaleFactor(screenWidth, screenHeight);
    // Dividing by the scale turns pixels into canvas units, so rect times scale covers the screen
    // again.
    f.rect = {0, 0, float(screenWidth) / s, float(screenHeight) / s};
    f.scale = {s, s};
    return f;
  }
  Vec2 size{100, 100};
  Vec2 pivot{0.5f, 0.5f};
  if (const auto* layout = GetComponent<UIRect>()) {
    size = layout->sizeDelta;
    pivot = layout->pivot;
  }
  // Puts the pivot at the origin: the default size and pivot give a rect from -50 to 50 on both
  // axes.
  f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return f;
}

void Canvas::OnEnable() {
  world().GetService<UIWorld>().Add(*this);
}

void Canvas::OnDisable() {
  if (auto* ui = world().FindService<UIWorld>()) ui->Remove(*this);
}

KALE_COMPONENT(Canvas)
    .field("renderMode", &Canvas::renderMode)
    .field("referenceResolution", &Canvas::referenceResolution)
    .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
    .field("sortOrder", &Canvas::sortOrder)
    .field("scale", &Canvas::scale)
    .above(0, 1e6, "a canvas of no scale shows nothing");

}  // namespace kale
