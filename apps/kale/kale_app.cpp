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

#include "apps/common/options.h"
#include "apps/common/replay.h"
#include "apps/common/script_feed.h"
#include "apps/common/world_setup.h"
#include "apps/kale/hot_reload.h"
#include "apps/kale/object_panel.h"
#include "apps/sim/player_bot.h"
#include "engine/audio/audio_world.h"
#include "engine/audio/wav_writer.h"
#include "engine/log.h"
#include "engine/packages/social_sdk.h"
#include "engine/parse.h"
#include "engine/window/png_writer.h"
#include "engine/window/renderer.h"
#include "engine/window/sound_device.h"
#include "engine/window/window.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "vocabulary/enums.h"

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
    "            [--social-sdk ok|fails] [--screenshot FILE --after SECONDS [--script FILE]\n"
    "            [--audio-out FILE.wav]] [--record FILE] [--inspector [--select NAME]] [--help]\n";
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
    "  --audio-out FILE   write the screenshot run's sound to a WAV file (48 kHz, 16-bit, mono)\n"
    "  --record FILE      write a replay of the run, for kale-sim --replay FILE\n"
    "  --inspector        open the inspector beside the game (F1 opens and closes it)\n"
    "  --select NAME      the object the inspector shows first\n"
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

int Play(World& world, Window& window, Renderer& renderer, PlayerBot& bot,
         InspectorWindow& inspector, HotReload* reload, Recorder& recorder) {
  std::unique_ptr<SoundDevice> sound = SoundDevice::Open();
  AudioWorld& audio = world.GetService<AudioWorld>();
  audio.SetMixing(sound->hasAudio());
  FrameClock clock;
  bool debug = false;
  double last = Window::Now();
  bool first = true;
  while (true) {
    WindowEvents events = window.Pump(world.input());
    if (events.quit) break;
    if (events.toggleOverlay) debug = !debug;
    if (events.toggleInspector)
      if (std::string why = inspector.SetOpen(!inspector.open()); !why.empty())
        LogLine(LogLevel::Error, why);
    if (events.pause) {
      world.Pause(*events.pause);
      // A phone may stop an app it has sent away: what was asked to be saved is on disk first.
      if (*events.pause) world.settings().Flush();
    }
    if (world.paused()) {
      // In the background: no frames and no drawing until the window comes back, and the time
      // away is no frame's.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      first = true;
      continue;
    }
    double start = Window::Now();
    if (reload && reload->Poll(start)) inspector.inspector().SceneReloaded();
    // The first frame starts the clock (loading is not play time), as does the first after the
    // app comes back.
    double dt = first ? kFrame : start - last;
    first = false;
    last = start;
    // The inspector's pause, steps and speeds (with the panel closed: the wall clock's frame).
    if (std::optional<double> length = inspector.inspector().FrameLength(dt)) {
      bot.BeforeFrame(world);
      recorder.BeforeFrame(*length);
      world.Tick(*length);
      recorder.AfterFrame();
    }
    sound->Feed(audio);
    double simulated = Window::Now();
    window.SetCursorVisible(inspector.open() || world.input().cursorVisible());
    int w = window.gameWidth(), h = window.drawableHeight();
    FrameOverlay overlay = JoystickOverlay(world.input().stick(), w);
    if (debug) overlay.debugLines = DebugLines(renderer, clock);
    if (reload) overlay.notice = reload->error();
    renderer.Draw(world, w, h, overlay);
    inspector.Present(renderer);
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
  // A replay ends with the last frame, before the quit step.
  if (std::string bad = recorder.Finish(); !bad.empty()) LogError(bad);
  world.Quit();
  return 0;
}

int Screenshot(World& world, Window& window, Renderer& renderer, const KaleOptions& o,
               ScriptFeed& feed, PlayerBot& bot, InspectorWindow& inspector, Recorder& recorder,
               std::ostream& out, std::ostream& err) {
  double dt = kFrame;
  // Seconds of simulation and of drawing for each of the last 60 frames.
  std::deque<std::pair<double, double>> recent;
  const double slack = 1e-9;
  int w = window.drawableWidth(), h = window.drawableHeight();
  const uint64_t budget = FrameBudget(*o.after);
  uint64_t frames = 0;
  // The sound of the run's game time, from its start.
  WavWriter wav;
  std::vector<int16_t> samples;
  AudioWorld& audio = world.GetService<AudioWorld>();
  if (!o.audioOut.empty()) {
    std::string why;
    if (!wav.Open(o.audioOut, kSampleRate, why)) {
      err << "kale: --audio-out: " << why << "\n";
      return 5;
    }
    audio.SetMixing(true);
  }
  do {
    // The window's buffers take a new size (the inspector's panel) at a swap; the drawing comes
    // after it, so the last frame stays to be read.
    if (inspector.open()) window.Swap();
    w = window.gameWidth();
    world.input().SetScreenSize(w, h);
    // While a script keeps the app in the background the world stands still; the picture is
    // drawn all the same, so that the run always has a frame to write.
    bool frame = feed.BeforeFrame(world, dt, err);
    if (frame) bot.BeforeFrame(world);
    double start = Window::Now();
    if (frame) {
      recorder.BeforeFrame(dt);
      world.Tick(dt);
      recorder.AfterFrame();
    }
    audio.TakeSamples(samples);
    wav.Append(samples);
    double simulated = Window::Now();
    renderer.Draw(world, w, h, {});
    if (inspector.open()) inspector.Present(renderer);
    renderer.Finish();
    if (frame) recent.emplace_back(simulated - start, Window::Now() - simulated);
    if (recent.size() > 60) recent.pop_front();
    if (++frames == budget) {
      err << "kale: the screenshot run used up its " << budget << " frames at game time "
          << Fixed(world.time().time, 3) << " s: its frames are too short\n";
      return 2;
    }
  } while (feed.Clock(world) + slack < *o.after);
  // With the inspector, the whole window: the game and the panel beside it.
  bool whole = inspector.open();
  int shotWidth = whole ? window.drawableWidth() : renderer.width();
  int shotHeight = whole ? window.drawableHeight() : renderer.height();
  if (!WritePng(o.screenshot, shotWidth, shotHeight,
                whole ? inspector.ReadWindow() : renderer.ReadPixels())) {
    err << "kale: cannot write " << o.screenshot << "\n";
    return 5;
  }
  if (std::string why; !o.audioOut.empty() && !wav.Finish(why)) {
    err << "kale: --audio-out: " << why << "\n";
    return 5;
  }
  double simulation = 0, drawing = 0;
  for (const auto& [sim, draw] : recent) {
    simulation += sim / double(recent.size());
    drawing += draw / double(recent.size());
  }
  const DrawStats& s = renderer.stats();
  out << "kale: wrote " << o.screenshot << " (" << shotWidth << "x" << shotHeight << ") at "
      << Fixed(world.time().time, 2) << " s: " << s.drawCalls << " draw calls, " << s.meshBatches
      << " mesh batches, " << s.meshInstances << " meshes; " << Fixed(simulation * 1000, 2)
      << " ms simulation and " << Fixed(drawing * 1000, 2) << " ms drawing per frame over the last "
      << recent.size() << " frames (" << renderer.description() << ")\n";
  if (std::string bad = recorder.Finish(); !bad.empty()) {
    err << "kale: " << bad << "\n";
    return 2;
  }
  world.Quit();
  // The insets' share of those calls (a small map), on a line of its own.
  out << "kale: " << s.insetDrawCalls << " of the draw calls were for insets\n";
  return 0;
}

// A run's code once its replay (if one is written) is closed: a replay that cannot be finished
// fails a run that had succeeded.
int Finished(Recorder& recorder, int code, std::ostream& err) {
  if (std::string bad = recorder.Finish(); !bad.empty()) {
    err << "kale: " << bad << "\n";
    return code ? code : 2;
  }
  return code;
}

}  // namespace

std::string ParseKaleOptions(const std::vector<std::string>& args, KaleOptions& o) {
  SharedOptions shared;
  shared.level = o.level;
  shared.seed = o.seed;
  auto option = [&](const std::string& a, const std::string& v) -> std::string {
    double d = 0;
    if (a == "--screenshot") {
      o.screenshot = v;
    } else if (a == "--after") {
      std::string why = NumberOption(a, v, 0, kLatestShot, "a game time in seconds", d);
      if (why.empty()) o.after = d;
      return why;
    } else if (a == "--player") {
      if (v != "you" && v != "bot") return "--player takes you or bot";
      o.bot = v == "bot";
    } else if (a == "--audio-out") {
      o.audioOut = v;
    } else if (a == "--select") {
      o.select = v;
    } else {
      return kNotMine;
    }
    return "";
  };
  std::string why = WalkOptions(
      args, shared, {"--inspector"}, [&](const std::string&) { o.inspector = true; }, option);
  o.level = shared.level;
  o.seed = shared.seed;
  o.settings = shared.settings;
  o.content = shared.content;
  o.script = shared.script;
  o.record = shared.record;
  o.socialSdkOk = shared.socialSdkOk;
  o.help = o.help || shared.help;
  if (!why.empty()) return why;
  if (o.help) return "";
  if (o.screenshot.empty() != !o.after) return "--screenshot and --after go together";
  if (!o.script.empty() && o.screenshot.empty()) return "--script drives screenshot runs only";
  if (!o.select.empty() && !o.inspector) return "--select goes with --inspector";
  if (!o.audioOut.empty() && o.screenshot.empty())
    return "--audio-out records screenshot runs only (with --screenshot and --after)";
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
  std::vector<ScriptAction> actions;
  if (!o.script.empty())
    if (std::string bad = LoadScript(o.script, actions); !bad.empty()) {
      err << "kale: " << bad << "\n";
      return 2;
    }
  ScriptFeed feed(std::move(actions), "kale: ");

  WorldSetup setup;
  setup.seed = o.seed;
  setup.settings = o.settings.empty() ? Settings::DefaultPath().string() : o.settings;
  setup.content = o.content;
  setup.socialSdkOk = o.socialSdkOk;
  AppWorld app(setup);
  World& world = app.world();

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
  Recorder recorder;
  if (!o.record.empty())
    if (std::string bad = recorder.Start(o.record, world, o.seed, o.socialSdkOk, o.content, "");
        !bad.empty()) {
      err << "kale: " << bad << "\n";
      return 2;
    }
  feed.SetRecorder(&recorder);
  // A scene or a level that cannot be loaded ends the game at once, in one line.
  if (std::string problem = LoadAppScene(world, o.level); !problem.empty()) {
    err << "kale: " << problem << "\n";
    return 3;
  }
  PlayerBot bot(o.bot ? BotMode::Bot : BotMode::None);
  InspectorWindow inspector(world, *window);
  if (o.inspector) {
    if (std::string why = inspector.SetOpen(true); !why.empty()) {
      err << "kale: " << why << "\n";
      return 4;
    }
    if (!o.select.empty())
      if (std::string why = inspector.inspector().SelectByName(o.select); !why.empty()) {
        err << "kale: --select: " << why << "\n";
        return 2;
      }
  }
  if (!o.screenshot.empty())
    return Finished(
        recorder,
        Screenshot(world, *window, *renderer, o, feed, bot, inspector, recorder, out, err), err);
  // Saving a content file reloads the scene; without a watch the game plays on all the same.
  std::string unwatched;
  std::unique_ptr<HotReload> reload = HotReload::Start(world, unwatched);
  if (!reload) LogLine(LogLevel::Warning, "no hot reload: " + unwatched);
  return Finished(recorder, Play(world, *window, *renderer, bot, inspector, reload.get(), recorder),
                  err);
}

}  // namespace kale
