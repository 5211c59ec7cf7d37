// The headless runner clicks buttons by name (`call #PlayButton/Button.Click`) and by position
// (`click X Y`), through the same registry and hit test as the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/sim/runner.h"

namespace kale {
namespace {

TEST(SimClicks, ScriptsClickButtonsByNameAndByPosition) {
  struct Case {
    const char* script;
    const char* counts;  // play, quit, other
  };
  std::vector<Case> cases{
      {"0.1 call #PlayButton/Button.Click", "1 0 0"},
      {"0.1 call #QuitButton/Button.Click\n0.2 call #QuitButton/Button.Click", "0 2 0"},
      {"0.1 click 540 900", "1 0 0"},
      {"0.1 click 540 1000", "1 0 0"},  // where Play lies over Quit
      {"0.1 click 540 1100", "0 1 0"},
      {"0.1 touch-begin 400 1150\n0.2 touch-end 400 1150", "0 1 0"},
      {"0.1 click 900 300", "0 0 0"},   // nothing there
      {"0.1 click 100 50", "0 0 0"},    // the hidden button
      {"0.1 click 100 1850", "0 0 0"},  // the greyed-out button
      {"0.1 call #GreyButton/Button.Click", "0 0 0"},
      {"0.1 set #HiddenButton.active true\n0.2 click 100 50", "0 0 1"},
  };
  auto script = std::filesystem::temp_directory_path() /
                ("kale-ui-script-" + std::to_string(::getpid()) + ".txt");
  std::string fixtures = KALE_TEST_FIXTURES "/ui";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ofstream(script) << c.script << "\n";
    std::ostringstream out, err;
    int code = RunSim(
        {"--scene", fixtures + "/buttons_scene.json", "--content", fixtures, "--seconds", "0.5",
         "--script", script.string(), "--probe", "0.5:#Counter/ClickCounter.play", "--probe",
         "0.5:#Counter/ClickCounter.quit", "--probe", "0.5:#Counter/ClickCounter.other"},
        out, err);
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::string counts;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
      counts += (counts.empty() ? "" : " ") + line.substr(line.rfind(' ') + 1);
    EXPECT_EQ(counts, c.counts) << out.str();
  }
  std::filesystem::remove(script);
}

}  // namespace
}  // namespace kale
