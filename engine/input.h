// Input as the game sees it: latched once at the start of every frame, so that every query in
// that frame (physics steps included) gets the same answers. The window feeds it from SDL, the
// headless runner and tests from a script.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/math.h"

namespace kale {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vec2 position;  // screen pixels, origin top-left
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // --- what the platform feeds in between frames ---
  void FingerDown(int fingerId, Vec2 position);
  void FingerMove(int fingerId, Vec2 position);
  void FingerUp(int fingerId, Vec2 position);
  void MouseButtonDown(Vec2 position);
  void MouseButtonUp(Vec2 position);
  void MouseMove(Vec2 position) { mouse_ = position; }
  void KeyDown(const std::string& name);
  // The player's joystick direction, each axis in -1..1; held until changed.
  void SetJoystick(Vec2 direction);
  void SetScreenSize(int width, int height);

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
    bool reportedEnded = false;
  };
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
  bool cursorVisible_ = true;
  int screenWidth_ = 1080;
  int screenHeight_ = 1920;
};

}  // namespace kale
