#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace kale {

class UIRect;

// Shows a new player the drag: on the first match of a fresh install a hand slides from `from`
// to `to`, over and over, until the player first drags the joystick. The stored settings then
// remember that it was seen (under kSeenKey, beside the level), so it never shows again. It
// lives under the match HUD, which the first touch switches on; once the hint has been seen it
// switches its own object off as it is created.
class DragHint : public Component {
 public:
  static constexpr const char* kSeenKey = "hintSeen";

  Ref<UIRect> hand;
  Vec2 from;
  Vec2 to;
  float period = 1.5f;   // seconds for one slide
  float dragAt = 0.35f;  // joystick deflection that counts as a drag
  float time = 0;

  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace kale
