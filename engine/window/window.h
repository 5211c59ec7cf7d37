// The game's window: SDL2 with an OpenGL 3.3 core context (or OpenGL ES 3.0, the phone's), and
// the feed from SDL's events into the world's Input. Fingers and the left mouse button go in as
// such (Input makes the floating joystick of them); keys go in by their lower-case names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/input.h"

union SDL_Event;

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
  bool quit = false;             // Escape, or the window was closed
  bool toggleOverlay = false;    // F3: the debug readout
  bool toggleInspector = false;  // F1: the inspector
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

  // Sees every input event (keys, text, mouse, fingers, wheel) before the game does; an event
  // it returns true for is taken and does not reach the game. Empty: none.
  using EventFilter = std::function<bool(const SDL_Event&)>;
  void SetEventFilter(EventFilter filter) { filter_ = std::move(filter); }

  // Widens the window by a panel of `width` window units at its right, beside the game, which
  // keeps its size (0 takes the panel away again). The game's screen is then the drawable area
  // left of the panel: the input's screen size and fingers follow it.
  void SetSidePanel(int width);
  int sidePanel() const { return panel_; }
  // The game's part of the drawable area: its width (the whole width without a panel).
  int gameWidth() const;
  // The window's width in window units (the drawable width on a screen of normal density).
  int windowWidth() const;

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
  // For DebugUI's back-ends: the SDL_Window and its SDL_GLContext.
  friend class DebugUI;
  void* sdlWindow() const;
  void* glContext() const;

  struct Handles;
  std::unique_ptr<Handles> handles_;
  bool vsync_ = false;
  bool cursorVisible_ = true;
  bool minimised_ = false;
  bool unfocused_ = false;
  bool background_ = false;
  EventFilter filter_;
  int panel_ = 0;
};

}  // namespace kale
