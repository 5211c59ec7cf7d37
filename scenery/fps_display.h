#pragma once

#include <string>

#include "engine/component.h"

namespace kale {

// A frame-time readout in a thin strip along the top edge of the screen.
class FPSDisplay : public Component {
 public:
  float deltaTime = 0;

  // An exponential average of the real frame length, factor 0.1, starting from 0.
  void OnFrame() override;
  void OnScreenUI() override;

  // "16.7 ms (60 fps)" for a smoothed frame length in seconds.
  static std::string ReadoutText(float deltaTime);
  // The font size and strip height for a screen `height` pixels high.
  static int StripHeight(int height) { return (height * 2) / 100; }
};

}  // namespace kale
