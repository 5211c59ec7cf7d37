/*
 * Turns one pointer's drag into a stick vector. Press claims the stick, Drag and Release answer
 * only to the pointer that claimed it, and Direction and Knob are worked out on demand from the
 * stored origin and finger.
 */
#include "engine/floating_joystick.h"

#include <algorithm>
#include <cmath>

namespace kale {

namespace {
constexpr float kFullDeflectionAt1080 = 120.0f;
}  // namespace

bool FloatingJoystick::Press(int64_t pointer, Vec2 at) {
  if (held_) return false;
  held_ = true;
  pointer_ = pointer;
  origin_ = at;
  finger_ = at;
  return true;
}

bool FloatingJoystick::Drag(int64_t pointer, Vec2 to) {
  if (!held_ || pointer != pointer_) return false;
  finger_ = to;
  return true;
}

bool FloatingJoystick::Release(int64_t pointer) {
  if (!held_ || pointer != pointer_) return false;
  held_ = false;
  return true;
}

bool FloatingJoystick::ReleaseAny() {
  return Release(pointer_);
}

float FloatingJoystick::FullDeflection(int screenWidth) {
  // At 720 pixels wide: 120 * 720 / 1080 = 80. The floor of 1 keeps Direction from dividing by
  // zero.
  return kFullDeflectionAt1080 * float(std::max(screenWidth, 1)) / 1080.0f;
}

Vec2 FloatingJoystick::Direction(int screenWidth) const {
  if (!held_) return {};
  float full = FullDeflection(screenWidth);
  Vec2 d{(finger_.x - origin_.x) / full, (origin_.y - finger_.y) / full};
  float length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length > 1) d = {d.x / length, d.y / length};
  return d;
}

Vec2 FloatingJoystick::Knob(int screenWidth) const {
  Vec2 d = Direction(screenWidth);
  float full = FullDeflection(screenWidth);
  return {origin_.x + d.x * full, origin_.y - d.y * full};
}

}  // namespace kale
