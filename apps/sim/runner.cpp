#include "apps/sim/runner.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/sim/match_report.h"
#include "apps/sim/player_bot.h"
#include "apps/sim/script.h"
#include "engine/log.h"
#include "engine/probes.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/enums.h"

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
  bool json = false;
  BotMode player = BotMode::Bot;
  std::vector<Probe> probes;
  std::vector<Every> every;
};

bool ParseNumber(const std::string& s, double& out) {
  float f;
  if (!ParseFloat(s, f)) return false;
  out = std::stod(s);
  return std::isfinite(out);
}

bool ParseInt(const std::string& s, long& out) {
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && end == s.c_str() + s.size();
}

// Returns "" or the reason the arguments are refused.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--json") {
      o.json = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) return "unexpected argument \"" + a + "\"";
    if (!value(v)) return a + " needs a value";
    double d;
    long n;
    if (a == "--scene") {
      o.scene = v;
    } else if (a == "--content") {
      o.content = v;
    } else if (a == "--level") {
      if (!ParseInt(v, n) || n < 0 || n > 1000000) return "--level takes a level number";
      o.level = int(n);
    } else if (a == "--seed") {
      if (!ParseInt(v, n) || n < 0) return "--seed takes a non-negative integer";
      o.seed = uint64_t(n);
    } else if (a == "--fps") {
      if (!ParseNumber(v, d) || d <= 0 || d > 10000) return "--fps takes frames per second above 0";
      o.fps = d;
    } else if (a == "--seconds") {
      if (!ParseNumber(v, d) || d < 0) return "--seconds takes a game time in seconds";
      o.seconds = d;
    } else if (a == "--matches") {
      if (!ParseInt(v, n) || n < 1) return "--matches takes a count above 0";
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
    } else if (a == "--probe" || a == "--every") {
      size_t colon = v.find(':');
      if (colon == std::string::npos || colon + 1 == v.size()) return a + " takes T:EXPR";
      std::string t = v.substr(0, colon);
      if (!ParseNumber(t, d) || d < 0) return a + ": \"" + t + "\" is not a time";
      if (a == "--probe") {
        o.probes.push_back({d, t, v.substr(colon + 1)});
      } else {
        if (d <= 0) return "--every needs an interval above 0";
        o.every.push_back({d, v.substr(colon + 1)});
      }
    } else {
      return "unknown option \"" + a + "\"";
    }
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
  else if (a.verb == "set" || a.verb == "call") {
    ProbeResult r = a.verb == "set" ? Assign(world, a.name, a.value) : Call(world, a.name);
    if (!r.ok) err << "script line " << a.line << ": " << r.text << "\n";
  }
}

}  // namespace

int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (std::string bad = ParseArgs(args, o); !bad.empty()) {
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

  TempSettings temp;
  WorldConfig config;
  config.seed = o.seed;
  config.settingsFile = o.settings.empty() ? temp.file() : std::filesystem::path(o.settings);
  if (!o.content.empty()) config.contentRoot = o.content;
  World world(config);
  world.input().SetScreenSize(1080, 1920);
  if (!o.scene.empty()) world.SetSceneFile("1", o.scene);
  // The level to start from is stored as the game stores it, so that a won match moves on to
  // the next level as it would on a phone.
  if (o.level) world.settings().SetInt(kLevelKey, *o.level);
  {
    // A scene that cannot be loaded is reported in one line; anything else logged during the
    // load passes through.
    std::vector<LogEntry> logged;
    bool loaded;
    {
      LogCapture capture;
      loaded = world.LoadSceneNow("1");
      logged = capture.entries();
    }
    if (!loaded) {
      err << "kale-sim: " << (logged.empty() ? "cannot load the scene" : logged.back().text)
          << "\n";
      return 3;
    }
    for (const auto& e : logged)
      LogLine(e.level, e.text);
  }

  Printer printer(out, o.json);
  PlayerBot bot(o.player);
  MatchWatcher watcher;
  auto report = [&](const std::optional<MatchReport>& r) {
    if (r) out << (o.json ? r->Json() : r->Line()) << "\n";
  };
  double dt = 1.0 / o.fps;
  size_t nextAction = 0;
  int loadsAtStart = world.scenesLoaded();
  auto matchesEnded = [&] { return world.scenesLoaded() - loadsAtStart; };
  const double eps = 1e-9;
  while (world.time().time + eps < o.seconds) {
    double frameTime = world.time().time + std::min(dt, double(kMaxFrame));
    while (nextAction < actions.size() && actions[nextAction].time <= frameTime + eps) {
      const ScriptAction& a = actions[nextAction++];
      if (a.verb == "dt") {
        dt = a.seconds;
        frameTime = world.time().time + std::min(dt, double(kMaxFrame));
      } else {
        Apply(world, a, err);
      }
    }
    bot.BeforeFrame(world);
    world.Tick(dt);
    report(watcher.AfterFrame(world));
    double now = world.time().time;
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
  if (!o.matches || matchesEnded() < *o.matches) report(watcher.AtCutOff(world));
  world.Quit();
  return 0;
}

std::string CheckSimArgs(const std::vector<std::string>& args) {
  Options o;
  return ParseArgs(args, o);
}

}  // namespace kale
