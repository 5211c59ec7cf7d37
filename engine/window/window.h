// The game's window: SDL2 with an OpenGL 3.3 core context (or OpenGL ES 3.0, the phone's), and
// the feed from SDL's events into the world's Input. Fingers and the left mouse button go in as
// such (Input makes the floating joystick of them); keys go in by their lower-case names.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/input.h"

namespace kale {

struct WindowConfig {
  std::string title = "kale";
  int width = 540;  // portrait 9:16
  int height = 960;
  bool hidden = false;  // off-screen runs (screenshots): no window shown, no vsync
  bool gles = false;    // ask for OpenGL ES 3.0 instead of OpenGL 3.3 core
};

// What the player asked for since the last pump, besides what went into Input.
struct WindowEvents {
  bool quit = false;           // Escape, or the window was closed
  bool toggleOverlay = false;  // F3: the debug readout
  // The app went to the background (true: minimised, out of focus, or sent there by the
  // phone) or came back (false: restored, focused and in the foreground again), when that
  // changed in this pump.
  std::optional<bool> pause;
};

class Window {
 public:
  // Null, with `error` saying why, when there is no display or no suitable GL context.
  static std::unique_ptr<Window> Open(const WindowConfig& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Feeds every event SDL queued since the last call into `input` (touches and the mouse in
  // drawable pixels, keys) and sets the input's screen size to the drawable size.
  WindowEvents Pump(Input& input);
  void Swap();
  // Shows or hides the mouse cursor (the game hides it during play).
  void SetCursorVisible(bool visible);

  // The GL framebuffer's size in pixels (larger than the window on a high-density screen).
  int drawableWidth() const;
  int drawableHeight() const;
  bool vsync() const { return vsync_; }
  // In the background, as last reported by Pump.
  bool paused() const { return minimised_ || unfocused_ || background_; }
  // Seconds on the wall clock.
  static double Now();

 private:
  Window() = default;
  Vec2 FromWindow(float x, float y) const;

  struct Handles;
  std::unique_ptr<Handles> handles_;
  bool vsync_ = false;
  bool cursorVisible_ = true;
  bool minimised_ = false;
  bool unfocused_ = false;
  bool background_ = false;
};

}  // namespace kale
