// The game in its window, under a virtual X server: screenshots of real runs of the kale binary,
// checked by their pixels.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "apps/sim/runner.h"
#include "tests/apps/kale/png_reader.h"
#include "tests/apps/kale/under_x.h"

namespace kale::test {
namespace {

namespace fs = std::filesystem;

const char* const kFirstTouch =
    "0.5 touch-begin 540 1200\n"
    "0.6 touch-end 540 1200\n";

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class KaleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "xvfb-run is not installed";
    dir = fs::temp_directory_path() /
          ("kale-window-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs `command` (the game binary and its arguments after `prefix`, such as KALE_GLES=1 or a
  // timeout) under an X server of its own; its exit code, with its output in `log`.
  int UnderX(const std::string& name, const std::string& prefix, const std::string& args) {
    // Servers are numbered apart from those of parallel test processes.
    int server = 100 + int(::getpid() % 4000) * 8 + runs++;
    fs::path logFile = dir / (name + ".log");
    std::ostringstream cmd;
    // Under the sanitizers the game runs with the test's own options, leak checks included: the
    // game binary itself leaves out what the D-Bus library keeps.
    cmd << "xvfb-run -a -n " << server << " -s '-screen 0 1280x1024x24' " << prefix << " "
        << KALE_APP_BINARY << " --level 1 --settings " << dir / "settings.json"
        << " " << args << " > " << logFile << " 2>&1";
    return RunUnderXvfb(cmd.str(), logFile, log);
  }

  // A screenshot of level 1 at game time `after`, played with `script`.
  PngImage Shot(const std::string& name, const std::string& script, double after,
                const std::string& prefix = "") {
    fs::path scriptFile = dir / (name + ".txt"), png = dir / (name + ".png");
    std::ofstream(scriptFile) << script;
    std::ostringstream args;
    args << "--screenshot " << png << " --after " << after << " --script " << scriptFile;
    EXPECT_EQ(UnderX(name, prefix, args.str()), 0) << log;
    return ReadPng(png);
  }

  // Pixels of a region that match a test.
  template <class F>
  static int Count(const PngImage& img, int x0, int y0, int x1, int y1, F&& match) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (match(img.At(x, y))) ++n;
    return n;
  }

  fs::path dir;
  std::string log;
  int runs = 0;
};

TEST_F(KaleWindow, FirstTouchShowsTheLevelFramingThePlayersBuilder) {
  PngImage img = Shot("touch", kFirstTouch, 2.0);
  ASSERT_EQ(img.error, "");
  ASSERT_EQ(img.width, 540);  // portrait 9:16 by default
  ASSERT_EQ(img.height, 960);
  // One draw call per batch of meshes, however many meshes: the rest is shadows and UI.
  int calls = 0, batches = 0, meshes = 0;
  size_t at = log.find(": ", log.find(" at "));
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at, ": %d draw calls, %d mesh batches, %d meshes", &calls,
                        &batches, &meshes),
            3)
      << log;
  EXPECT_GT(meshes, 100);
  EXPECT_LE(calls, batches + 5);
  // Not blank and not one colour: many colours, and even the ground (most of a frame that
  // frames the builder on the field) leaves room for the rest.
  std::map<int, int> colours;
  for (size_t i = 0; i < img.rgb.size(); i += 3)
    ++colours[(img.rgb[i] >> 4) << 8 | (img.rgb[i + 1] >> 4) << 4 | (img.rgb[i + 2] >> 4)];
  int most = 0;
  for (const auto& [colour, n] : colours)
    most = std::max(most, n);
  EXPECT_GT(colours.size(), 40u);
  EXPECT_LT(most, img.width * img.height * 17 / 20);
  // The bright green ground fills much of the frame...
  int ground = Count(img, 0, 0, img.width, img.height,
                     [](const uint8_t* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 60; });
  EXPECT_GT(ground, img.width * img.height / 4);
  // The life bars run along the top (so the frame is the right way up)...
  int lifeBar = Count(img, 0, 0, img.width, 130, [](const uint8_t* p) {
    return std::abs(p[0] - 0x3c) < 12 && std::abs(p[1] - 0xcf) < 12 && std::abs(p[2] - 0x5a) < 12;
  });
  EXPECT_GT(lifeBar, 1500);
  // ...on a band of their own: no ground shows under the HUD (250 of 1920 rows), and the field
  // starts right below it. The ground's light green is greener than the green side's light
  // counter and its life bar.
  auto field = [](const uint8_t* p) { return p[0] > 120 && p[1] > p[2] + 80 && p[1] > p[0] + 30; };
  EXPECT_EQ(Count(img, 0, 0, img.width, 122, field), 0);
  EXPECT_GT(Count(img, 0, 128, img.width, 138, field), img.width * 10 / 2);
  // ...and the player's blue builder stands in the middle of the frame: small, since at the
  // start it is at home, which the camera frames with it.
  int blue = Count(img, 170, 330, 370, 580,
                   [](const uint8_t* p) { return p[2] > 180 && p[0] < 100 && p[2] > p[1] + 40; });
  EXPECT_GT(blue, 200);
}

// The four-base map near 4.7 s of a match the bot plays: four teams' towers, castles and pads,
// most of them out of view. What is out of view costs no draw call: the player's view keeps to
// 30. The small map in its corner sees the whole field, at most a call for each batch.
TEST_F(KaleWindow, TheFourBaseMapKeepsToThirtyDrawCalls) {
  fs::path png = dir / "four.png";
  ASSERT_EQ(UnderX("four", "",
                   "--level 5 --seed 1 --player bot --screenshot " + png.string() + " --after 4.7"),
            0)
      << log;
  int calls = 0, batches = 0, meshes = 0, insets = -1;
  size_t at = log.find(": ", log.find(" at "));
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at, ": %d draw calls, %d mesh batches, %d meshes", &calls,
                        &batches, &meshes),
            3)
      << log;
  size_t line = log.find("kale: ", at);
  ASSERT_NE(line, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + line, "kale: %d of the draw calls were for insets", &insets),
            1)
      << log;
  EXPECT_LE(calls - insets, 30);
  EXPECT_GT(insets, 0) << "the small map is drawn";
  EXPECT_LE(insets, batches);
  EXPECT_GT(meshes, 30);  // the frame is not empty
}

TEST_F(KaleWindow, MatchEndsShowTheirBanner) {
  // The end banner's rect: 1000 x 200 of 1080 x 1920 around 66% down the screen, under the
  // builder whom the end camera circles.
  auto whiteInBanner = [&](const PngImage& img) {
    return Count(img, 20, 584, 520, 684,
                 [](const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; });
  };
  PngImage plain = Shot("plain", kFirstTouch, 2.6);
  ASSERT_EQ(plain.error, "");
  int none = whiteInBanner(plain);
  EXPECT_LT(none, 200);
  for (const char* flag : {"win", "lose"}) {
    std::string script = std::string(kFirstTouch) + "2 set GameManager." + flag + " true\n";
    PngImage ended = Shot(flag, script, 2.6);
    ASSERT_EQ(ended.error, "") << flag;
    EXPECT_GT(whiteInBanner(ended), 3000) << flag;
  }
}

TEST_F(KaleWindow, OpenGLES3DrawsTheSameFrameAsDesktopGL) {
  PngImage desktop = Shot("desktop", kFirstTouch, 1.5);
  PngImage es = Shot("es", kFirstTouch, 1.5, "env KALE_GLES=1");
  EXPECT_NE(log.find("OpenGL ES"), std::string::npos) << log;
  ASSERT_EQ(desktop.error, "");
  ASSERT_EQ(es.error, "");
  ASSERT_EQ(es.rgb.size(), desktop.rgb.size());
  double difference = 0;
  for (size_t i = 0; i < es.rgb.size(); ++i)
    difference += std::abs(int(es.rgb[i]) - int(desktop.rgb[i]));
  EXPECT_LT(difference / double(es.rgb.size()), 1.0);
}

// The real-time loop: it runs until the window is told to close (SDL turns a terminate signal
// into a quit, as it does closing the window), then quits the world, which stores the level.
TEST_F(KaleWindow, PlaysUntilClosedThenStoresTheLevel) {
  EXPECT_EQ(UnderX("play", "timeout --preserve-status -s TERM 3", ""), 0) << log;
  std::string stored = ReadFile(dir / "settings.json");
  EXPECT_NE(stored.find("\"level\""), std::string::npos) << stored;
}

// What the window fed the game, recorded with --record, plays back exactly in the headless
// runner: on the wall clock until the window is closed, and on simulated time with a script
// that taps, drags and goes to the background.
TEST_F(KaleWindow, ARunRecordedInTheWindowPlaysBackInTheRunner) {
  std::ofstream(dir / "drag.txt") << "0.3 click 540 960\n"
                                     "0.4 touch-begin 540 1200\n"
                                     "0.5 touch-move 540 1000\n"
                                     "0.8 pause\n"
                                     "1 resume\n"
                                     "1.2 touch-end 540 1000\n";
  struct Run {
    const char* name;
    const char* prefix;
    std::string args;
  } runs[] = {
      {"play", "timeout --preserve-status -s TERM 3", ""},
      {"script", "",
       "--screenshot " + (dir / "shot.png").string() + " --after 1.5 --script " +
           (dir / "drag.txt").string()},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    fs::path replay = dir / (std::string(run.name) + ".replay");
    ASSERT_EQ(UnderX(run.name, run.prefix, run.args + " --record " + replay.string()), 0) << log;
    std::ostringstream out, err;
    EXPECT_EQ(RunSim({"--replay", replay.string()}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("the same state at each"), std::string::npos) << out.str();
  }
}

// A level that cannot be loaded ends the game at once with code 3, never a window on nothing.
TEST_F(KaleWindow, ALevelThatCannotLoadExitsThree) {
  fs::path content = dir / "content";
  fs::copy(fs::path(KALE_TEST_FIXTURES) / "check" / "content", content,
           fs::copy_options::recursive);
  std::ofstream(content / "levels" / "1.json") << R"({"objects": [{"name": "Broken", "tag": 3}]})";
  EXPECT_EQ(UnderX("broken", "", "--content " + content.string()), 3) << log;
  EXPECT_NE(log.find("kale: "), std::string::npos) << log;
  EXPECT_NE(log.find("tag: expected a string"), std::string::npos) << log;
}

TEST(KaleWithoutDisplay, SaysSoAndExits) {
  fs::path log = fs::temp_directory_path() / ("kale-nodisplay-" + std::to_string(::getpid()));
  std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") +
                    KALE_APP_BINARY + " --settings " + (log.string() + ".json") +
                    " --screenshot x.png --after 1 > " + log.string() + " 2>&1";
  int code = ExitCode(std::system(cmd.c_str()));
  std::string text = ReadFile(log);
  fs::remove(log);
  EXPECT_EQ(code, 4) << text;
  EXPECT_NE(text.find("kale: no display"), std::string::npos) << text;
}

}  // namespace
}  // namespace kale::test
