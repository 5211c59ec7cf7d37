// Dear ImGui in the game's window, for tools drawn beside the game (the inspector): its SDL2 and
// OpenGL 3 back-ends, fed from the window's events. While it exists it sees every input event
// first and takes those that land on its own windows (or that go to a text field it is editing),
// so a click on a panel never reaches the game. One at a time: ImGui keeps one current context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kale {

class Window;

class DebugUI {
 public:
  // Null, with `error` saying why, when the window was built without Dear ImGui or its back-ends
  // do not start in this GL context.
  static std::unique_ptr<DebugUI> Create(Window& window, std::string& error);
  ~DebugUI();
  DebugUI(const DebugUI&) = delete;
  DebugUI& operator=(const DebugUI&) = delete;

  // Starts a frame of ImGui calls (ImGui::Begin ... ) for the window at its current size.
  void BeginFrame();
  // Draws the frame's ImGui windows into the window's back buffer, over what is there.
  void EndFrame();
  // Clears the window's back buffer (the panel's part of the window shows no stale frame).
  void ClearWindow();
  // The window's back buffer, RGB, top row first (drawableWidth x drawableHeight): the game and
  // the panels beside it, for a screenshot of the whole window.
  std::vector<uint8_t> ReadWindow() const;

 private:
  explicit DebugUI(Window& window);
  Window* window_;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kale
