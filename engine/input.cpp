/*
 * Gathers input as it arrives and turns it into one steady view per frame when Latch runs. A
 * finger, mouse or key call tells the listener first, if there is one, then changes the pending
 * state; pointer calls also feed stick_, whose result goes through Steer. The mouse position is
 * the exception, changed at once rather than latched.
 */
#include "engine/input.h"

#include <algorithm>

namespace kale {

namespace {
// The mouse's pointer for the joystick: outside every finger id.
constexpr int64_t kMousePointer = -(int64_t(1) << 40);
}  // namespace

void Input::Steer(bool stickMoved) {
  // Pointers that do not hold the stick leave the pending direction alone, so a second finger
  // cannot overwrite it. A release reads as zero and centres it.
  if (stickMoved) joystickPending_ = stick_.Direction(screenWidth_);
}

void Input::FingerDown(int fingerId, Vec2 position) {
  if (listener_) Notify({InputEvent::Kind::FingerDown, fingerId, position, {}, 0, 0});
  fingers_.push_back({fingerId, position});
  Steer(stick_.Press(fingerId, position));
}

void Input::FingerMove(int fingerId, Vec2 position) {
  if (listener_) Notify({InputEvent::Kind::FingerMove, fingerId, position, {}, 0, 0});
  for (auto& f : fingers_) {
    // A lifted finger stays listed until Latch reports it, so an id used again in the meantime
    // must not change the old entry.
    if (f.id == fingerId && !f.lifted) {
      // Compared before the position is overwritten, and kept once true: a finger that moves away
      // and back still counts as moved.
      f.moved = f.moved || !(f.position == position);
      f.position = position;
    }
  }
  Steer(stick_.Drag(fingerId, position));
}

void Input::FingerUp(int fingerId, Vec2 position) {
  if (listener_) Notify({InputEvent::Kind::FingerUp, fingerId, position, {}, 0, 0});
  for (auto& f : fingers_) {
    if (f.id == fingerId && !f.lifted) {
      f.position = position;
      f.lifted = true;
    }
  }
  Steer(stick_.Release(fingerId));
}

void Input::MouseButtonDown(Vec2 position) {
  if (listener_) Notify({InputEvent::Kind::MouseDown, 0, position, {}, 0, 0});
  mouse_ = position;
  mousePressedPending_ = true;
  mouseHeldPending_ = true;
  Steer(stick_.Press(kMousePointer, position));
}

void Input::MouseButtonUp(Vec2 position) {
  if (listener_) Notify({InputEvent::Kind::MouseUp, 0, position, {}, 0, 0});
  mouse_ = position;
  mouseHeldPending_ = false;
  Steer(stick_.Release(kMousePointer));
}

void Input::MouseMove(Vec2 position) {
  if (listener_) Notify({InputEvent::Kind::MouseMove, 0, position, {}, 0, 0});
  mouse_ = position;
  Steer(stick_.Drag(kMousePointer, position));
}

void Input::CancelPointers() {
  for (auto& f : fingers_) {
    if (!f.lifted) {
      f.lifted = true;
      f.canceled = true;
    }
  }
  mouseHeldPending_ = false;
  Steer(stick_.ReleaseAny());
}

void Input::KeyDown(const std::string& name) {
  if (listener_) Notify({InputEvent::Kind::Key, 0, {}, name, 0, 0});
  keysPending_.insert(name);
}

void Input::SetJoystick(Vec2 direction) {
  if (listener_) Notify({InputEvent::Kind::Joystick, 0, direction, {}, 0, 0});
  // Each axis is clamped on its own, so (1, 1) stays as it is, longer than the stick's own
  // Direction can be.
  joystickPending_ = {std::clamp(direction.x, -1.0f, 1.0f), std::clamp(direction.y, -1.0f, 1.0f)};
}

void Input::SetScreenSize(int width, int height) {
  if (listener_ && (width != screenWidth_ || height != screenHeight_))
    Notify({InputEvent::Kind::Screen, 0, {}, {}, width, height});
  screenWidth_ = width;
  screenHeight_ = height;
}

void Input::Latch() {
  touches_.clear();
  for (auto& f : fingers_) {
    // A finger that went down and up between two frames is seen as began, then ended.
    TouchPhase phase = f.began    ? TouchPhase::Began
                       : f.lifted ? (f.canceled ? TouchPhase::Canceled : TouchPhase::Ended)
                       : f.moved  ? TouchPhase::Moved
                                  : TouchPhase::Stationary;
    touches_.push_back({f.id, f.position, phase});
    // A tap between two frames reports Began in the first Latch and is kept; the second reports
    // Ended and drops it.
    f.reportedEnded = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    f.began = false;
    f.moved = false;
  }
  // A finger reported as ended in this frame is gone in the next.
  std::erase_if(fingers_, [](const Finger& f) { return f.reportedEnded; });
  mouseDownThisFrame_ = mousePressedPending_;
  mousePressedPending_ = false;
  // A click pressed and released between two frames still reads as held for one frame.
  mouseHeld_ = mouseHeldPending_ || mouseDownThisFrame_;
  keysThisFrame_ = std::move(keysPending_);
  keysPending_.clear();
  // Not reset, so the stick keeps its direction until a later call changes it.
  joystick_ = joystickPending_;
}

}  // namespace kale
