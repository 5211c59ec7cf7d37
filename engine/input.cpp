#include "engine/input.h"

#include <algorithm>

namespace kale {

void Input::FingerDown(int fingerId, Vec2 position) {
  fingers_.push_back({fingerId, position});
}

void Input::FingerMove(int fingerId, Vec2 position) {
  for (auto& f : fingers_) {
    if (f.id == fingerId && !f.lifted) {
      f.moved = f.moved || !(f.position == position);
      f.position = position;
    }
  }
}

void Input::FingerUp(int fingerId, Vec2 position) {
  for (auto& f : fingers_) {
    if (f.id == fingerId && !f.lifted) {
      f.position = position;
      f.lifted = true;
    }
  }
}

void Input::MouseButtonDown(Vec2 position) {
  mouse_ = position;
  mousePressedPending_ = true;
  mouseHeldPending_ = true;
}

void Input::MouseButtonUp(Vec2 position) {
  mouse_ = position;
  mouseHeldPending_ = false;
}

void Input::KeyDown(const std::string& name) {
  keysPending_.insert(name);
}

void Input::SetJoystick(Vec2 direction) {
  joystickPending_ = {std::clamp(direction.x, -1.0f, 1.0f), std::clamp(direction.y, -1.0f, 1.0f)};
}

void Input::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

void Input::Latch() {
  touches_.clear();
  for (auto& f : fingers_) {
    // A finger that went down and up between two frames is seen as began, then ended.
    TouchPhase phase = f.began    ? TouchPhase::Began
                       : f.lifted ? TouchPhase::Ended
                       : f.moved  ? TouchPhase::Moved
                                  : TouchPhase::Stationary;
    touches_.push_back({f.id, f.position, phase});
    f.reportedEnded = phase == TouchPhase::Ended;
    f.began = false;
    f.moved = false;
  }
  // A finger reported as ended in this frame is gone in the next.
  std::erase_if(fingers_, [](const Finger& f) { return f.reportedEnded; });
  mouseDownThisFrame_ = mousePressedPending_;
  mousePressedPending_ = false;
  mouseHeld_ = mouseHeldPending_ || mouseDownThisFrame_;
  keysThisFrame_ = std::move(keysPending_);
  keysPending_.clear();
  joystick_ = joystickPending_;
}

}  // namespace kale
