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
#include "engine/packages/social_sdk.h"
#include "engine/window/png_writer.h"
#include "engine/window/renderer.h"
#include "engine/window/window.h"
#include "engine/world.h"
#include "match/enums.h"

namespace kale {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kUsage =
    "usage: kale [--level N] [--seed S] [--settings FILE] [--content DIR] [--player you|bot]\n"
    "            [--social-sdk ok|fails] [--screenshot FILE --after SECONDS [--script FILE]]\n";

bool WholeInt(const std::string& s, long& out) {
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && end == s.c_str() + s.size();
}

bool WholeNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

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
              " batches, " + std::to_string(s.meshInstances) + " meshes)",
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
  return 0;
}

}  // namespace

std::string ParseKaleOptions(const std::vector<std::string>& args, KaleOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) return "unexpected argument \"" + a + "\"";
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    long n = 0;
    double d = 0;
    if (a == "--level") {
      if (!WholeInt(v, n) || n < 0 || n > 1000000) return "--level takes a level number";
      o.level = int(n);
    } else if (a == "--seed") {
      if (!WholeInt(v, n) || n < 0) return "--seed takes a non-negative integer";
      o.seed = uint64_t(n);
    } else if (a == "--settings") {
      o.settings = v;
    } else if (a == "--content") {
      o.content = v;
    } else if (a == "--screenshot") {
      o.screenshot = v;
    } else if (a == "--after") {
      if (!WholeNumber(v, d) || d < 0) return "--after takes a game time in seconds";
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
  ScriptFeed feed;
  if (!o.script.empty()) {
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
  world.input().SetScreenSize(window->drawableWidth(), window->drawableHeight());
  // The level to start from is stored as the game stores it: a won match moves on from there.
  if (o.level) world.settings().SetInt(kLevelKey, *o.level);
  if (!world.LoadSceneNow("1")) {
    err << "kale: the app scene cannot be loaded\n";
    return 3;
  }
  PlayerBot bot(o.bot ? BotMode::Bot : BotMode::None);
  return o.screenshot.empty() ? Play(world, *window, *renderer, bot)
                              : Screenshot(world, *window, *renderer, o, feed, bot, out, err);
}

}  // namespace kale
