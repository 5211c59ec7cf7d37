#include "apps/kale/kale_app.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "apps/kale/script_feed.h"
#include "apps/sim/player_bot.h"
#include "engine/log.h"
#include "engine/packages/social_sdk.h"
#include "engine/parse.h"
#include "engine/window/png_writer.h"
#include "engine/window/renderer.h"
#include "engine/window/window.h"
#include "engine/world.h"
#include "match/enums.h"
#include "match/game_manager.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALE_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KALE_LEAK_CHECKED 1
#endif

#ifdef KALE_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

// Under the leak checker, what the D-Bus library keeps for the life of the process (the error
// of the session SDL cannot open on a machine without a session bus, as on CI) is the system's
// to free, not ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {
// The GL driver (Mesa's software rasteriser under Xvfb) is unloaded when the window closes,
// before the leak report, and what it still held would read as leaks of unknown origin. Kept
// loaded to the end, its allocations stay reachable from its own data, as they are in play.
void KeepGraphicsDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("_dri.so") != std::string::npos)
          ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace
#else
namespace {
void KeepGraphicsDriversLoaded() {}
}  // namespace
#endif

namespace kale {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kLatestShot = 1e6;
constexpr const char* kUsage =
    "usage: kale [--level N] [--seed S] [--settings FILE] [--content DIR] [--player you|bot]\n"
    "            [--social-sdk ok|fails] [--screenshot FILE --after SECONDS [--script FILE]]\n"
    "            [--help]\n";
constexpr const char* kHelp =
    "Plays the game in a window.\n"
    "  --level N          the level to start from (0 to 1000000)\n"
    "  --seed S           the random seed (0 to 18446744073709551615; default 1)\n"
    "  --settings FILE    the stored settings file (default: the user's data folder)\n"
    "  --content DIR      the content folder\n"
    "  --player you|bot   who plays the blue builder (default: you)\n"
    "  --social-sdk ok|fails  whether the stand-in social SDK's start succeeds (default: ok)\n"
    "  --screenshot FILE  play off-screen on simulated time and write a PNG of the frame\n"
    "  --after SECONDS    the game time of that frame (0 to 1000000)\n"
    "  --script FILE      timed input actions for the screenshot run, one a line\n"
    "  --help, -h         print this and exit\n"
    "KALE_GLES=1 asks for an OpenGL ES 3.0 context.\n";

std::string Fixed(double v, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// The running means of how long frames take, for the readouts.
struct FrameClock {
  double frame = kFrame;  // smoothed wall time from one frame to the next
  double simulation = 0;  // the world's frame
  double drawing = 0;     // building and drawing the picture
  void Add(double& mean, double sample) { mean += (sample - mean) * 0.05; }
};

std::vector<std::string> DebugLines(const Renderer& r, const FrameClock& clock) {
  const DrawStats& s = r.stats();
  return {"draw calls " + std::to_string(s.drawCalls) + "  (" + std::to_string(s.meshBatches) +
              " batches, " + std::to_string(s.meshInstances) + " meshes, " +
              std::to_string(s.insetDrawCalls) + " insets)",
          "frame " + Fixed(clock.frame * 1000, 1) + " ms (" + Fixed(1 / clock.frame, 0) +
              " fps)  sim " + Fixed(clock.simulation * 1000, 2) + " ms  draw " +
              Fixed(clock.drawing * 1000, 2) + " ms",
          "shadows " + std::to_string(s.blobs) + "  trail points " + std::to_string(s.trailSamples),
          r.description()};
}

FrameOverlay JoystickOverlay(const FloatingJoystick& stick, int width) {
  FrameOverlay o;
  o.joystickHeld = stick.held();
  o.joystickOrigin = stick.origin();
  o.joystickKnob = stick.Knob(width);
  o.joystickRadius = FloatingJoystick::FullDeflection(width);
  return o;
}

int Play(World& world, Window& window, Renderer& renderer, PlayerBot& bot) {
  FrameClock clock;
  bool debug = false;
  double last = Window::Now();
  bool first = true;
  while (true) {
    WindowEvents events = window.Pump(world.input());
    if (events.quit) break;
    if (events.toggleOverlay) debug = !debug;
    if (events.pause) world.Pause(*events.pause);
    if (world.paused()) {
      // In the background: no frames and no drawing until the window comes back, and the time
      // away is no frame's.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      first = true;
      continue;
    }
    bot.BeforeFrame(world);
    double start = Window::Now();
    // The first frame starts the clock (loading is not play time), as does the first after the
    // app comes back.
    double dt = first ? kFrame : start - last;
    first = false;
    last = start;
    world.Tick(dt);
    double simulated = Window::Now();
    window.SetCursorVisible(world.input().cursorVisible());
    int w = window.drawableWidth(), h = window.drawableHeight();
    FrameOverlay overlay = JoystickOverlay(world.input().stick(), w);
    if (debug) overlay.debugLines = DebugLines(renderer, clock);
    renderer.Draw(world, w, h, overlay);
    renderer.Present(w, h);
    clock.Add(clock.simulation, simulated - start);
    clock.Add(clock.drawing, Window::Now() - simulated);
    window.Swap();
    // Without vsync the loop keeps to 60 frames a second by itself.
    if (!window.vsync()) {
      double left = kFrame - (Window::Now() - start);
      if (left > 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(left - 0.0005));
    }
    clock.Add(clock.frame, dt);
  }
  world.Quit();
  return 0;
}

int Screenshot(World& world, Window& window, Renderer& renderer, const KaleOptions& o,
               ScriptFeed& feed, PlayerBot& bot, std::ostream& out, std::ostream& err) {
  double dt = kFrame;
  // Seconds of simulation and of drawing for each of the last 60 frames.
  std::deque<std::pair<double, double>> recent;
  const double slack = 1e-9;
  int w = window.drawableWidth(), h = window.drawableHeight();
  const uint64_t budget = FrameBudget(*o.after);
  uint64_t frames = 0;
  do {
    world.input().SetScreenSize(w, h);
    // While a script keeps the app in the background the world stands still; the picture is
    // drawn all the same, so that the run always has a frame to write.
    bool frame = feed.BeforeFrame(world, dt, err);
    if (frame) bot.BeforeFrame(world);
    double start = Window::Now();
    if (frame) world.Tick(dt);
    double simulated = Window::Now();
    renderer.Draw(world, w, h, {});
    renderer.Finish();
    if (frame) recent.emplace_back(simulated - start, Window::Now() - simulated);
    if (recent.size() > 60) recent.pop_front();
    if (++frames == budget) {
      err << "kale: the screenshot run used up its " << budget << " frames at game time "
          << Fixed(world.time().time, 3) << " s: its frames are too short\n";
      return 2;
    }
  } while (feed.Clock(world) + slack < *o.after);
  if (!WritePng(o.screenshot, renderer.width(), renderer.height(), renderer.ReadPixels())) {
    err << "kale: cannot write " << o.screenshot << "\n";
    return 5;
  }
  double simulation = 0, drawing = 0;
  for (const auto& [sim, draw] : recent) {
    simulation += sim / double(recent.size());
    drawing += draw / double(recent.size());
  }
  const DrawStats& s = renderer.stats();
  out << "kale: wrote " << o.screenshot << " (" << renderer.width() << "x" << renderer.height()
      << ") at " << Fixed(world.time().time, 2) << " s: " << s.drawCalls << " draw calls, "
      << s.meshBatches << " mesh batches, " << s.meshInstances << " meshes; "
      << Fixed(simulation * 1000, 2) << " ms simulation and " << Fixed(drawing * 1000, 2)
      << " ms drawing per frame over the last " << recent.size() << " frames ("
      << renderer.description() << ")\n";
  world.Quit();
  // The insets' share of those calls (a small map), on a line of its own.
  out << "kale: " << s.insetDrawCalls << " of the draw calls were for insets\n";
  return 0;
}

}  // namespace

std::string ParseKaleOptions(const std::vector<std::string>& args, KaleOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) return "unexpected argument \"" + a + "\"";
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    int64_t n = 0;
    double d = 0;
    if (a == "--level") {
      if (std::string why = ParseInteger(v, 0, 1000000, n); !why.empty())
        return a + ": " + why + " (a level number)";
      o.level = int(n);
    } else if (a == "--seed") {
      if (std::string why = ParseUnsigned(v, UINT64_MAX, o.seed); !why.empty())
        return a + ": " + why + " (a seed)";
    } else if (a == "--settings") {
      o.settings = v;
    } else if (a == "--content") {
      o.content = v;
    } else if (a == "--screenshot") {
      o.screenshot = v;
    } else if (a == "--after") {
      if (std::string why = ParseNumber(v, 0, kLatestShot, d); !why.empty())
        return a + ": " + why + " (a game time in seconds)";
      o.after = d;
    } else if (a == "--script") {
      o.script = v;
    } else if (a == "--player") {
      if (v != "you" && v != "bot") return "--player takes you or bot";
      o.bot = v == "bot";
    } else if (a == "--social-sdk") {
      if (v != "ok" && v != "fails") return "--social-sdk takes ok or fails";
      o.socialSdkOk = v == "ok";
    } else {
      return "unknown option \"" + a + "\"";
    }
  }
  if (o.help) return "";
  if (o.screenshot.empty() != !o.after) return "--screenshot and --after go together";
  if (!o.script.empty() && o.screenshot.empty()) return "--script drives screenshot runs only";
  return "";
}

int RunKale(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  KaleOptions o;
  if (std::string bad = ParseKaleOptions(args, o); !bad.empty()) {
    err << "kale: " << bad << "\n" << kUsage;
    return 2;
  }
  if (o.help) {
    out << kUsage << kHelp;
    return 0;
  }
  ScriptFeed feed;
  if (!o.script.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(o.script, ec) && !std::filesystem::is_regular_file(o.script, ec)) {
      err << "kale: --script: " << o.script << " is not a file\n";
      return 2;
    }
    std::ifstream in(o.script);
    if (!in) {
      err << "kale: cannot read script " << o.script << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    ScriptParse parsed = ParseScript(text.str());
    if (!parsed.error.empty()) {
      err << "kale: " << o.script << ": " << parsed.error << "\n";
      return 2;
    }
    feed = ScriptFeed(std::move(parsed.actions));
  }

  WorldConfig config;
  config.seed = o.seed;
  config.settingsFile =
      o.settings.empty() ? Settings::DefaultPath() : std::filesystem::path(o.settings);
  if (!o.content.empty()) config.contentRoot = o.content;
  World world(config);
  world.GetService<SocialSdk>().SetInitSucceeds(o.socialSdkOk);

  WindowConfig windowConfig;
  windowConfig.hidden = !o.screenshot.empty();
  const char* gles = std::getenv("KALE_GLES");
  windowConfig.gles = gles && std::string(gles) == "1";
  std::string error;
  std::unique_ptr<Window> window = Window::Open(windowConfig, error);
  std::unique_ptr<Renderer> renderer = window ? Renderer::Create(error) : nullptr;
  if (!renderer) {
    err << "kale: " << error << "\n";
    return 4;
  }
  KeepGraphicsDriversLoaded();
  world.input().SetScreenSize(window->drawableWidth(), window->drawableHeight());
  // The level to start from is stored as the game stores it: a won match moves on from there.
  if (o.level) world.settings().SetInt(kLevelKey, *o.level);
  // A scene or a level that cannot be loaded ends the game at once, in one line.
  std::vector<LogEntry> logged;
  bool loaded;
  {
    LogCapture capture;
    loaded = world.LoadSceneNow("1");
    logged = capture.entries();
  }
  std::string why;
  for (const auto& e : logged)
    if (e.level == LogLevel::Error) why = e.text;
  const GameManager* loader = loaded ? world.FindObjectOfType<GameManager>() : nullptr;
  bool levelMissing = loader && (!loader->level || (o.level && *o.level != loader->currentLevel));
  if (!loaded || levelMissing) {
    err << "kale: " << (why.empty() ? "the app scene cannot be loaded" : why) << "\n";
    return 3;
  }
  for (const auto& e : logged)
    LogLine(e.level, e.text);
  PlayerBot bot(o.bot ? BotMode::Bot : BotMode::None);
  return o.screenshot.empty() ? Play(world, *window, *renderer, bot)
                              : Screenshot(world, *window, *renderer, o, feed, bot, out, err);
}

}  // namespace kale
