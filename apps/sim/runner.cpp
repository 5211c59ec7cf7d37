#include "apps/sim/runner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/sim/frame_stats.h"
#include "apps/sim/match_report.h"
#include "apps/sim/player_bot.h"
#include "apps/sim/script.h"
#include "apps/sim/timeline.h"
#include "engine/log.h"
#include "engine/packages/social_sdk.h"
#include "engine/parse.h"
#include "engine/probes.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/enums.h"
#include "match/game_manager.h"

namespace kale {

namespace {

struct Probe {
  double time = 0;
  std::string timeText;  // as given
  std::string expr;
  bool done = false;
};

struct Every {
  double interval = 0;
  std::string expr;
  long next = 0;  // index of the next multiple to print
};

struct Options {
  std::string scene;
  std::optional<int> level;
  uint64_t seed = 1;
  double fps = 60;
  double seconds = 600;
  std::optional<int> matches;
  std::string settings;
  std::string script;
  std::string content;
  std::string timeline;  // --timeline: the CSV of each match's course
  bool json = false;
  bool stats = false;  // frame figures on each match line
  bool help = false;
  BotMode player = BotMode::Bot;
  bool socialSdkOk = true;  // --social-sdk: whether the stand-in social SDK's init succeeds
  std::vector<Probe> probes;
  std::vector<Every> every;
};

constexpr const char* kUsage =
    "usage: kale-sim [--scene FILE] [--level N] [--seed S] [--fps F] [--seconds T] [--matches K]\n"
    "                [--settings FILE] [--script FILE] [--probe T:EXPR]... [--every DT:EXPR]...\n"
    "                [--json] [--stats] [--content DIR] [--player bot|idle|none]\n"
    "                [--social-sdk ok|fails] [--timeline FILE.csv] [--help]\n"
    "Plays the game headless on simulated time and prints a line for each match.\n"
    "  --scene FILE      the app scene to load instead of content/scenes/1.json\n"
    "  --level N         the level to start from (0 to 1000000)\n"
    "  --seed S          the random seed (0 to 18446744073709551615; default 1)\n"
    "  --fps F           frames per game second (1 to 10000; default 60)\n"
    "  --seconds T       game seconds to play (above 0 up to 1000000; default 600)\n"
    "  --matches K       stop after K matches (1 to 1000000)\n"
    "  --settings FILE   the stored settings file (default: a fresh one for the run)\n"
    "  --script FILE     timed input actions, one a line\n"
    "  --probe T:EXPR    print EXPR once game time reaches T seconds\n"
    "  --every DT:EXPR   print EXPR every DT seconds from 0 (DT from 0.001)\n"
    "  --json            print JSON lines\n"
    "  --stats           add frame times, the scene load and allocations to each match line\n"
    "  --content DIR     the content folder\n"
    "  --player MODE     bot plays the blue builder (default), idle only taps to start, none\n"
    "                    touches nothing\n"
    "  --social-sdk ok|fails  whether the stand-in social SDK's start succeeds (default: ok)\n"
    "  --timeline FILE.csv  write each match's course every 0.1 s, and its events\n"
    "  --help, -h        print this and exit\n";

// Why the level the scene's loader copied is not the one asked for, or "" when it is (or when
// the scene has no level loader, as in test scenes).
std::string LevelProblem(World& world, std::optional<int> wanted,
                         const std::vector<LogEntry>& logged) {
  const GameManager* loader = world.FindObjectOfType<GameManager>();
  if (!loader) return "";
  std::string why;
  for (const auto& e : logged)
    if (e.level == LogLevel::Error) why = e.text;
  if (!loader->level) return why.empty() ? "the level cannot be loaded" : why;
  if (wanted && *wanted != loader->currentLevel) {
    // The game would go on with level 1; the run asked for this level, and stops.
    const std::string fallback = "; loading level 1 instead";
    if (why.ends_with(fallback)) why.resize(why.size() - fallback.size());
    return "--level " + std::to_string(*wanted) + ": " +
           (why.empty() ? "the level cannot be loaded" : why);
  }
  return "";
}

// A script or scene names a file, not a folder or a device.
std::string NotAFile(const std::string& option, const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "";  // the reader says it is missing
  if (std::filesystem::is_regular_file(status)) return "";
  return option + ": " + path + " is not a file";
}

// Longest run and furthest probe: eleven days of game time.
constexpr double kLongestRun = 1e6;
// A printout every millisecond of game time at the most.
constexpr double kShortestEvery = 0.001;

// Returns "" or the reason the arguments are refused.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
      continue;
    }
    if (a == "--stats") {
      o.stats = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) return "unexpected argument \"" + a + "\"";
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    double d = 0;
    int64_t n = 0;
    auto number = [&](double min, double max, const char* what) {
      std::string why = ParseNumber(v, min, max, d);
      return why.empty() ? why : a + ": " + why + " (" + what + ")";
    };
    auto whole = [&](int64_t min, int64_t max, const char* what) {
      std::string why = ParseInteger(v, min, max, n);
      return why.empty() ? why : a + ": " + why + " (" + what + ")";
    };
    std::string why;
    if (a == "--scene") {
      o.scene = v;
    } else if (a == "--timeline") {
      o.timeline = v;
    } else if (a == "--content") {
      o.content = v;
    } else if (a == "--level") {
      why = whole(0, 1000000, "a level number");
      o.level = int(n);
    } else if (a == "--seed") {
      if (std::string bad = ParseUnsigned(v, UINT64_MAX, o.seed); !bad.empty())
        why = a + ": " + bad + " (a seed)";
    } else if (a == "--fps") {
      why = number(1, kMaxFramesPerSecond, "frames per second");
      o.fps = d;
    } else if (a == "--seconds") {
      why = number(0, kLongestRun, "a game time in seconds above 0");
      if (why.empty() && d <= 0)
        why = a + ": \"" + v + "\" is not above 0 (a game time in seconds above 0)";
      o.seconds = d;
    } else if (a == "--matches") {
      why = whole(1, 1000000, "a count of matches");
      o.matches = int(n);
    } else if (a == "--settings") {
      o.settings = v;
    } else if (a == "--player") {
      if (v == "bot")
        o.player = BotMode::Bot;
      else if (v == "idle")
        o.player = BotMode::Idle;
      else if (v == "none")
        o.player = BotMode::None;
      else
        return "--player takes bot, idle or none";
    } else if (a == "--script") {
      o.script = v;
    } else if (a == "--social-sdk") {
      if (v != "ok" && v != "fails") return "--social-sdk takes ok or fails";
      o.socialSdkOk = v == "ok";
    } else if (a == "--probe" || a == "--every") {
      size_t colon = v.find(':');
      if (colon == std::string::npos || colon + 1 == v.size()) return a + " takes T:EXPR";
      std::string t = v.substr(0, colon);
      bool probe = a == "--probe";
      if (!ParseNumber(t, probe ? 0 : kShortestEvery, kLongestRun, d).empty())
        return a + ": \"" + t + "\" is not a time (" +
               (probe ? RangeText(0, kLongestRun) : RangeText(kShortestEvery, kLongestRun)) +
               " seconds)";
      if (probe)
        o.probes.push_back({d, t, v.substr(colon + 1)});
      else
        o.every.push_back({d, v.substr(colon + 1)});
    } else {
      return "unknown option \"" + a + "\"";
    }
    if (!why.empty()) return why;
  }
  return "";
}

std::string FormatTime(double t) {
  std::ostringstream s;
  s.precision(6);
  s << std::defaultfloat << (std::abs(t) < 1e-9 ? 0.0 : t);
  return s.str();
}

// A fresh settings file that goes away with the run.
class TempSettings {
 public:
  TempSettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kale-sim-XXXXXX").string();
    if (char* dir = ::mkdtemp(pattern.data())) dir_ = dir;
  }
  ~TempSettings() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path file() const { return dir_.empty() ? "" : dir_ / "settings.json"; }

 private:
  std::filesystem::path dir_;
};

class Printer {
 public:
  Printer(std::ostream& out, bool json) : out_(out), json_(json) {}
  void Value(const std::string& timeText, const std::string& expr, const ProbeResult& r) {
    if (json_) {
      nlohmann::json line{{"t", timeText}, {"expr", expr}};
      line[r.ok ? "value" : "error"] = r.text;
      out_ << line.dump() << "\n";
    } else {
      out_ << timeText << " " << expr << " = " << (r.ok ? r.text : "<" + r.text + ">") << "\n";
    }
  }

 private:
  std::ostream& out_;
  bool json_;
};

void Apply(World& world, const ScriptAction& a, std::ostream& err) {
  Input& in = world.input();
  Vec2 p{a.x, a.y};
  if (a.verb == "touch-begin")
    in.FingerDown(0, p);
  else if (a.verb == "touch-move")
    in.FingerMove(0, p);
  else if (a.verb == "touch-end")
    in.FingerUp(0, p);
  else if (a.verb == "click") {
    in.MouseButtonDown(p);
    in.MouseButtonUp(p);
  } else if (a.verb == "key")
    in.KeyDown(a.name);
  else if (a.verb == "joystick")
    in.SetJoystick(p);
  else if (a.verb == "pause" || a.verb == "resume")
    world.Pause(a.verb == "pause");
  else if (a.verb == "set" || a.verb == "call") {
    ProbeResult r = a.verb == "set" ? Assign(world, a.name, a.value) : Call(world, a.name);
    if (!r.ok) err << "script line " << a.line << ": " << r.text << "\n";
  }
}

}  // namespace

int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           SimTotals* totals) {
  Options o;
  if (std::string bad = ParseArgs(args, o); !bad.empty()) {
    err << "kale-sim: " << bad << "\n";
    return 2;
  }
  if (o.help) {
    out << kUsage;
    return 0;
  }
  for (const auto& [option, path] : {std::pair{"--script", o.script}, {"--scene", o.scene}})
    if (std::string bad = path.empty() ? "" : NotAFile(option, path); !bad.empty()) {
      err << "kale-sim: " << bad << "\n";
      return 2;
    }
  std::vector<ScriptAction> actions;
  if (!o.script.empty()) {
    std::ifstream in(o.script);
    if (!in) {
      err << "kale-sim: cannot read script " << o.script << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    ScriptParse parsed = ParseScript(text.str());
    if (!parsed.error.empty()) {
      err << "kale-sim: " << o.script << ": " << parsed.error << "\n";
      return 2;
    }
    actions = std::move(parsed.actions);
  }

  Timeline timeline;
  if (std::string bad = o.timeline.empty() ? "" : timeline.Open(o.timeline); !bad.empty()) {
    err << "kale-sim: --timeline: " << bad << "\n";
    return 2;
  }

  TempSettings temp;
  WorldConfig config;
  config.seed = o.seed;
  config.draws = false;  // nothing draws: no render or UI lists are gathered
  config.settingsFile = o.settings.empty() ? temp.file() : std::filesystem::path(o.settings);
  if (!o.content.empty()) config.contentRoot = o.content;
  World world(config);
  world.GetService<SocialSdk>().SetInitSucceeds(o.socialSdkOk);
  world.input().SetScreenSize(1080, 1920);
  if (!o.scene.empty()) world.SetSceneFile("1", o.scene);
  // The level to start from is stored as the game stores it, so that a won match moves on to
  // the next level as it would on a phone.
  if (o.level) world.settings().SetInt(kLevelKey, *o.level);
  std::optional<FrameStats> stats;
  if (o.stats) stats.emplace();
  {
    // A scene or level that cannot be loaded is reported in one line and ends the run; anything
    // else logged during the load passes through.
    std::vector<LogEntry> logged;
    bool loaded;
    {
      LogCapture capture;
      if (stats) stats->Before(world);
      loaded = world.LoadSceneNow("1");
      if (stats) stats->After(world);
      logged = capture.entries();
    }
    std::string problem = loaded           ? LevelProblem(world, o.level, logged)
                          : logged.empty() ? "cannot load the scene"
                                           : logged.back().text;
    if (!problem.empty()) {
      err << "kale-sim: " << problem << "\n";
      return 3;
    }
    for (const auto& e : logged)
      LogLine(e.level, e.text);
  }

  Printer printer(out, o.json);
  PlayerBot bot(o.player);
  MatchWatcher watcher;
  // A match reported after a frame ended with the scene that frame replaced.
  auto report = [&](std::optional<MatchReport> r, bool ended) {
    if (!r) return;
    if (stats) r->frames = ended ? stats->previous() : stats->current();
    out << (o.json ? r->Json() : r->Line()) << "\n";
  };
  double dt = 1.0 / o.fps;
  size_t nextAction = 0;
  int loadsAtStart = world.scenesLoaded();
  int loadsChecked = loadsAtStart;
  auto matchesEnded = [&] { return world.scenesLoaded() - loadsAtStart; };
  const double eps = 1e-9;
  // The run's clock: game time, plus the time a script kept the app in the background, where
  // the world stands still. Script lines, probes and --seconds go by it.
  double away = 0;
  auto clock = [&] { return world.time().time + away; };
  const uint64_t budget = FrameBudget(o.seconds);
  for (uint64_t frames = 0; clock() + eps < o.seconds; ++frames) {
    if (frames == budget) {
      err << "kale-sim: the run used up its " << budget << " frames at game time "
          << FormatTime(world.time().time) << " s of " << FormatTime(o.seconds)
          << ": its frames are too short\n";
      return 4;
    }
    double frameTime = clock() + std::min(dt, double(kMaxFrame));
    while (nextAction < actions.size() && actions[nextAction].time <= frameTime + eps) {
      const ScriptAction& a = actions[nextAction++];
      if (a.verb == "dt") {
        dt = a.seconds;
        frameTime = clock() + std::min(dt, double(kMaxFrame));
      } else {
        Apply(world, a, err);
      }
    }
    if (world.paused()) {
      away += std::min(dt, double(kMaxFrame));
      continue;
    }
    bot.BeforeFrame(world);
    if (stats) stats->Before(world);
    world.Tick(dt);
    if (stats) stats->After(world);
    report(watcher.AfterFrame(world), true);
    timeline.AfterFrame(world);
    // The next level of a run comes with the scene loaded after each match.
    if (world.scenesLoaded() != loadsChecked) {
      loadsChecked = world.scenesLoaded();
      if (std::string problem = LevelProblem(world, std::nullopt, {}); !problem.empty()) {
        err << "kale-sim: after match " << matchesEnded() << ": " << problem << "\n";
        return 3;
      }
    }
    double now = clock();
    for (auto& p : o.probes) {
      if (!p.done && now + eps >= p.time) {
        p.done = true;
        printer.Value(p.timeText, p.expr, Evaluate(world, p.expr));
      }
    }
    for (auto& e : o.every) {
      if (now + eps >= double(e.next) * e.interval) {
        printer.Value(FormatTime(double(e.next) * e.interval), e.expr, Evaluate(world, e.expr));
        e.next = long(std::floor((now + eps) / e.interval)) + 1;
      }
    }
    if (o.matches && matchesEnded() >= *o.matches) break;
  }
  if (!o.matches || matchesEnded() < *o.matches) report(watcher.AtCutOff(world), false);
  if (std::string bad = timeline.Close(world); !bad.empty()) {
    err << "kale-sim: --timeline: " << bad << "\n";
    return 2;
  }
  world.Quit();
  if (totals) *totals = {world.time().time, world.time().frameCount};
  return 0;
}

std::string CheckSimArgs(const std::vector<std::string>& args) {
  Options o;
  return ParseArgs(args, o);
}

}  // namespace kale
