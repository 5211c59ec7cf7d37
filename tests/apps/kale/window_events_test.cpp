// The window's events that send the app to the background and bring it back: minimise and
// restore, focus lost and gained, and the phone's background and foreground. Run in a window of
// a virtual X server (the test starts one for itself when there is no display).
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/window/window.h"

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

// Runs this test's own binary, filtered to `filter`, under an X server of its own.
int UnderX(const std::string& filter, std::string& log) {
  auto logFile = std::filesystem::temp_directory_path() /
                 ("kale-window-events-" + std::to_string(::getpid()) + ".log");
  int server = 100 + int(::getpid() % 4000) * 8 + 7;
  std::ostringstream cmd;
  // As for the game's own window runs: SDL leaks the error of a D-Bus session it cannot open.
  cmd << "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" xvfb-run -a -n " << server
      << " -s '-screen 0 1280x1024x24' " << std::filesystem::read_symlink("/proc/self/exe")
      << " --gtest_filter=" << filter << " > " << logFile << " 2>&1";
  int status = std::system(cmd.str().c_str());
  std::ifstream in(logFile);
  std::stringstream text;
  text << in.rdbuf();
  log = text.str();
  std::filesystem::remove(logFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowEvents, MinimiseFocusAndTheBackgroundPauseAndResumeTheApp) {
  if (!std::getenv("DISPLAY")) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "no display and xvfb-run is not installed";
    std::string log;
    EXPECT_EQ(UnderX("WindowEvents.*", log), 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    return;
  }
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
