// Input as the game sees it: latched once at the start of every frame, so that every query in
// that frame (physics steps included) gets the same answers. The window feeds it from SDL, the
// headless runner and tests from a script.
//
// The first finger (or the left mouse button) down is also the floating joystick until it comes
// up: its drag steers the joystick, whoever feeds it. SetJoystick steers it directly (the bot,
// a script's joystick lines); the last of the two to change it holds.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/floating_joystick.h"
#include "engine/math.h"

namespace kale {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vec2 position;  // screen pixels, origin top-left
  TouchPhase phase = TouchPhase::Began;
};

// One thing fed in, as a recorder of the world's input sees it: the feeding call and its
// arguments (a joystick direction as given, before it is clamped), the screen's size when it
// changes, and the app going to the background and coming back (from World::Pause).
struct InputEvent {
  enum class Kind {
    FingerDown,
    FingerMove,
    FingerUp,
    MouseDown,
    MouseUp,
    MouseMove,
    Key,
    Joystick,
    Screen,
    Pause,
    Resume
  };
  Kind kind = Kind::Key;
  int finger = 0;
  Vec2 position;              // pixels; the direction of a joystick event
  std::string key;            // a key event's name
  int width = 0, height = 0;  // a screen event's size
};

class Input {
 public:
  // --- what the platform feeds in between frames ---
  void FingerDown(int fingerId, Vec2 position);
  void FingerMove(int fingerId, Vec2 position);
  void FingerUp(int fingerId, Vec2 position);
  void MouseButtonDown(Vec2 position);
  void MouseButtonUp(Vec2 position);
  void MouseMove(Vec2 position);
  void KeyDown(const std::string& name);
  // The player's joystick direction, each axis in -1..1; held until changed.
  void SetJoystick(Vec2 direction);
  void SetScreenSize(int width, int height);
  // The app went to the background: every finger down is cancelled (seen as Canceled in the next
  // frame, then gone), the mouse button counts as up and the floating joystick lets go.
  void CancelPointers();

  // Hears everything fed from now on, in the order it is fed (none: nobody listens).
  void SetListener(std::function<void(const InputEvent&)> listener) {
    listener_ = std::move(listener);
  }
  // Tells the listener of what reaches the world besides this input (its pause and resume).
  void Notify(const InputEvent& e) {
    if (listener_) listener_(e);
  }

  // Freezes what was fed since the last frame into this frame's answers.
  void Latch();

  // --- what the game queries during a frame ---
  int touchCount() const { return int(touches_.size()); }
  // Touch i of this frame; touch 0 is the oldest finger down.
  const Touch& GetTouch(int i) const { return touches_.at(size_t(i)); }
  bool GetMouseButtonDown() const { return mouseDownThisFrame_; }
  bool GetMouseButton() const { return mouseHeld_; }
  Vec2 mousePosition() const { return mouse_; }
  // Key names are lower case: "space", "escape", "a", ...
  bool GetKeyDown(const std::string& name) const { return keysThisFrame_.count(name) != 0; }
  Vec2 joystick() const { return joystick_; }
  // The floating joystick as fed so far (for drawing its ring).
  const FloatingJoystick& stick() const { return stick_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

 private:
  struct Finger {
    int id;
    Vec2 position;
    bool began = true;    // went down since the last latch
    bool moved = false;   // moved since the last latch
    bool lifted = false;  // came up since the last latch
    bool canceled = false;
    bool reportedEnded = false;
  };
  // After the stick moved: it steers the joystick.
  void Steer(bool stickMoved);
  std::vector<Finger> fingers_;  // in the order they went down
  std::vector<Touch> touches_;
  bool mousePressedPending_ = false;
  bool mouseDownThisFrame_ = false;
  bool mouseHeldPending_ = false;
  bool mouseHeld_ = false;
  Vec2 mouse_;
  std::set<std::string> keysPending_;
  std::set<std::string> keysThisFrame_;
  Vec2 joystickPending_;
  Vec2 joystick_;
  FloatingJoystick stick_;
  bool cursorVisible_ = true;
  std::function<void(const InputEvent&)> listener_;
  int screenWidth_ = 1080;
  int screenHeight_ = 1920;
};

}  // namespace kale
