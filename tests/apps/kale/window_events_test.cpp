// The window's events that send the app to the background and bring it back: minimise and
// restore, focus lost and gained, and the phone's background and foreground. Run in a window of
// a virtual X server (the test starts one for itself when there is no display).
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/window/window.h"
#include "tests/apps/kale/under_x.h"

namespace kale::test {
namespace {

struct Event {
  Uint32 type;
  Uint8 windowEvent = 0;  // for SDL_WINDOWEVENT
};

struct Step {
  const char* what;
  std::vector<Event> events;  // pushed, then one pump
  std::optional<bool> pause;  // what the pump reports
};

TEST(WindowEvents, MinimiseFocusAndTheBackgroundPauseAndResumeTheApp) {
  KALE_RUN_UNDER_X();
  WindowConfig config;
  config.hidden = true;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(config, error);
  ASSERT_TRUE(window) << error;
  Input input;
  window->Pump(input);  // whatever the server sent on opening

  const Step steps[] = {
      {"minimised", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED}}, true},
      {"and out of focus: still away", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST}}, {}},
      {"restored, not yet focused", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED}}, {}},
      {"focused again: back", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED}}, false},
      {"another window took the focus", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST}}, true},
      {"it came back", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED}}, false},
      {"the phone sends the app away",
       {{SDL_APP_WILLENTERBACKGROUND}, {SDL_APP_DIDENTERBACKGROUND}},
       true},
      {"about to come back: not yet", {{SDL_APP_WILLENTERFOREGROUND}}, {}},
      {"back in the foreground", {{SDL_APP_DIDENTERFOREGROUND}}, false},
      {"away and back within one pump",
       {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED}},
       {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (const Event& e : s.events) {
      SDL_Event event{};
      event.type = e.type;
      if (e.type == SDL_WINDOWEVENT) event.window.event = e.windowEvent;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    WindowEvents got = window->Pump(input);
    EXPECT_EQ(got.pause, s.pause);
    EXPECT_FALSE(got.quit);
    EXPECT_EQ(window->paused(), s.pause.value_or(window->paused()));
  }
}

}  // namespace
}  // namespace kale::test
