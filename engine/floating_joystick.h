// The one-finger joystick: wherever the finger (or the left mouse button) goes down becomes the
// stick's centre, and the drag from there is the stick. About 120 pixels of drag on a screen
// 1080 pixels wide is full deflection, so the stick feels the same on every phone. Input owns
// one and feeds it from every pointer, so the window, scripts and tests steer alike.
#pragma once

#include <cstdint>

#include "engine/math.h"

namespace kale {

class FloatingJoystick {
 public:
  // Only the first pointer down steers; later ones are ignored until it comes up. Each call
  // answers whether it moved the stick (a press that took it, a drag or release of its pointer).
  bool Press(int64_t pointer, Vec2 at);
  bool Drag(int64_t pointer, Vec2 to);
  bool Release(int64_t pointer);
  // Lets go, whichever pointer holds it; true when one did.
  bool ReleaseAny();

  bool held() const { return held_; }
  Vec2 origin() const { return origin_; }

  // Pixels of drag that give full deflection on a screen `screenWidth` pixels wide.
  static float FullDeflection(int screenWidth);
  // The stick: x right, y up (screen y grows downwards), length at most 1; zero when not held.
  Vec2 Direction(int screenWidth) const;
  // Where to draw the knob: the finger, held within full deflection of the origin.
  Vec2 Knob(int screenWidth) const;

 private:
  bool held_ = false;
  int64_t pointer_ = 0;
  Vec2 origin_;
  Vec2 finger_;
};

}  // namespace kale
