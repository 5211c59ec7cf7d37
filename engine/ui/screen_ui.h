// Immediate-mode labels for OnScreenUI steps: a component that wants text on screen this frame
// calls Label in its screen UI step, every frame it wants it there.
//
//   void FPSDisplay::OnScreenUI() {
//     auto& ui = world().GetService<ScreenUI>();
//     ui.Label({0, 0, float(ui.screenWidth()), 21}, "16.7 ms (60 fps)", style);
//   }
//
// Rects are screen pixels with the origin at the top-left corner and y growing downwards. The
// list holds the labels of the last screen UI pass, in call order, until the next frame's
// presentation pass clears it; labels given outside a screen UI step are cleared with it before
// they are drawn.
#pragma once

#include <string>
#include <vector>

#include "engine/render/color.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/world.h"

namespace kale {

struct LabelStyle {
  int fontSize = 14;  // pixels
  Color color = Color::White();
  TextAlignment alignment = TextAlignment::UpperLeft;
};

struct ScreenLabel {
  ScreenRect rect;
  std::string text;
  LabelStyle style;
};

class ScreenUI : public Service {
 public:
  explicit ScreenUI(World& world) : world_(world) {}

  void Label(const ScreenRect& rect, std::string text, const LabelStyle& style = {}) {
    labels_.push_back({rect, std::move(text), style});
  }
  const std::vector<ScreenLabel>& labels() const { return labels_; }

  int screenWidth() const { return world_.input().screenWidth(); }
  int screenHeight() const { return world_.input().screenHeight(); }

  void PresentationAdvance(float) override { labels_.clear(); }

 private:
  World& world_;
  std::vector<ScreenLabel> labels_;
};

}  // namespace kale
