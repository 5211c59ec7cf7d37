/*
 * Runs the game without a screen, either as a fresh run or as the playback of a recorded one, and
 * turns what happens into text lines and an exit code. Arguments are parsed into one options
 * record, which then sends control down one of two paths. A fresh run builds a world, loads the
 * scene and steps it at a fixed frame time, with script and bot input going in before each step
 * and the figures, match lines and probes read after it. A playback takes its input and frame
 * times from the replay and stops at the first check whose state differs. Both paths share the
 * printer and the match watcher, which have to see the world after each step.
 */
#include "apps/sim/runner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/common/options.h"
#include "apps/common/replay.h"
#include "apps/common/script_feed.h"
#include "apps/common/world_setup.h"
#include "apps/sim/frame_dump.h"
#include "apps/sim/frame_stats.h"
#include "apps/sim/match_report.h"
#include "apps/sim/player_bot.h"
#include "apps/sim/timeline.h"
#include "engine/log.h"
#include "engine/parse.h"
#include "engine/probes.h"
#include "engine/world.h"

namespace kale {

namespace {

// One --probe request. It is printed at most once, in the first frame whose clock has reached
// `time`, and labelled with `timeText`, so the output repeats the spelling of the command line
// ("2.50" stays "2.50").
struct Probe {
  double time = 0;
  std::string timeText;  // as given
  std::string expr;
  bool done = false;
};

// One --every request. The next printout is kept as a whole index and multiplied by `interval`
// when needed, so rounding errors do not pile up over a long run as they would in a running sum.
struct Every {
  double interval = 0;
  std::string expr;
  long next = 0;  // index of the next multiple to print
};

// Filled by ParseArgs alone. The playback path takes it as const and works on copies of the probe
// lists, while a fresh run marks progress in the lists themselves.
struct Options {
  SharedOptions shared;  // --level, --seed, --settings, --content, --script, --social-sdk, --record
  std::string scene;
  double fps = 60;
  double seconds = 600;
  std::optional<int> matches;
  std::string timeline;  // --timeline: the CSV of each match's course
  std::string frames;    // --frames: the CSV of every timed frame
  bool json = false;
  bool stats = false;  // frame figures on each match line
  BotMode player = BotMode::Bot;
  std::vector<Probe> probes;
  std::vector<Every> every;
  std::string replay;
  bool why = false;  // with --replay: name what differs
  struct Override {
    std::string type, field, value;
  };
  std::vector<Override> overrides;  // with --replay: rules changed for the run
};

constexpr const char* kUsage =
    "usage: kale-sim [--scene FILE] [--level N] [--seed S] [--fps F] [--seconds T] [--matches K]\n"
    "                [--settings FILE] [--script FILE] [--probe T:EXPR]... [--every DT:EXPR]...\n"
    "                [--json] [--stats] [--content DIR] [--player bot|idle|none]\n"
    "                [--social-sdk ok|fails] [--record FILE] [--timeline FILE.csv]\n"
    "                [--frames FILE.csv]\n"
    "                [--help]\n"
    "       kale-sim --replay FILE [--why] [--override TYPE.FIELD=VALUE]... [--content DIR]\n"
    "                [--scene FILE] [--probe T:EXPR]... [--every DT:EXPR]... [--json]\n"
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
    "  --record FILE     write a replay of the run: its input, and its state every second\n"
    "  --replay FILE     play a replay headless and check its state; exit 1 where it differs\n"
    "  --why             with --replay: name the objects and fields that differ\n"
    "  --override TYPE.FIELD=VALUE  with --replay: every TYPE component loaded gets FIELD =\n"
    "                    VALUE, to see what a changed rule changes\n"
    "  --timeline FILE.csv  write each match's course every 0.1 s, and its events\n"
    "  --frames FILE.csv  write every frame's CPU time and what happened in it\n"
    "  --help, -h        print this and exit\n";

// Longest run and furthest probe: eleven days of game time.
constexpr double kLongestRun = 1e6;
// A printout every millisecond of game time at the most.
constexpr double kShortestEvery = 0.001;

// Returns "" or the reason the arguments are refused.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  // The same three names stand in the list given to WalkOptions below; keep the two in step.
  auto flag = [&](const std::string& a) {
    if (a == "--json") o.json = true;
    if (a == "--stats") o.stats = true;
    if (a == "--why") o.why = true;
  };
  // Takes an option with its value. The answer is "" when it was accepted, kNotMine for a name not
  // known here, and otherwise the reason for refusing it.
  auto option = [&](const std::string& a, const std::string& v) -> std::string {
    double d = 0;
    int64_t n = 0;
    if (a == "--scene") {
      o.scene = v;
    } else if (a == "--timeline") {
      o.timeline = v;
    } else if (a == "--frames") {
      o.frames = v;
    } else if (a == "--fps") {
      std::string why = NumberOption(a, v, 1, kMaxFramesPerSecond, "frames per second", d);
      o.fps = d;
      return why;
    } else if (a == "--seconds") {
      std::string why = NumberOption(a, v, 0, kLongestRun, "a game time in seconds above 0", d);
      // The range check lets 0 through because its lower bound is inclusive, so a length of
      // exactly 0 is refused here. An earlier refusal keeps its own wording.
      if (why.empty() && d <= 0)
        why = a + ": \"" + v + "\" is not above 0 (a game time in seconds above 0)";
      o.seconds = d;
      return why;
    } else if (a == "--matches") {
      std::string why = WholeOption(a, v, 1, 1000000, "a count of matches", n);
      o.matches = int(n);
      return why;
    } else if (a == "--player") {
      if (v == "bot")
        o.player = BotMode::Bot;
      else if (v == "idle")
        o.player = BotMode::Idle;
      else if (v == "none")
        o.player = BotMode::None;
      else
        return "--player takes bot, idle or none";
    } else if (a == "--probe" || a == "--every") {
      // Only the first colon splits, so the expression may hold more of them: "2.5:a:b" gives the
      // time "2.5" and the expression "a:b". An empty expression is refused here, an empty time by
      // the number check below.
      size_t colon = v.find(':');
      if (colon == std::string::npos || colon + 1 == v.size()) return a + " takes T:EXPR";
      std::string t = v.substr(0, colon);
      bool probe = a == "--probe";
      // A probe may be due at 0, but an interval may not be 0: Printer::Due divides by it.
      if (!ParseNumber(t, probe ? 0 : kShortestEvery, kLongestRun, d).empty())
        return a + ": \"" + t + "\" is not a time (" +
               (probe ? RangeText(0, kLongestRun) : RangeText(kShortestEvery, kLongestRun)) +
               " seconds)";
      if (probe)
        o.probes.push_back({d, t, v.substr(colon + 1)});
      else
        o.every.push_back({d, v.substr(colon + 1)});
    } else if (a == "--replay") {
      o.replay = v;
    } else if (a == "--override") {
      size_t dot = v.find('.'), equals = v.find('=');
      // At least one character has to stand on each side of the dot and after the equals sign. For
      // "A.b=1.5" the dot is at 1 and the equals sign at 3, which just meets dot + 2, and the
      // value is "1.5"; "A.=1" has its equals sign at 2 and is refused. A dot found only in the
      // value, as in "Ab=1.5", fails the same test.
      if (dot == std::string::npos || equals == std::string::npos || dot == 0 || equals < dot + 2 ||
          equals + 1 == v.size())
        return "--override takes TYPE.FIELD=VALUE";
      o.overrides.push_back(
          {v.substr(0, dot), v.substr(dot + 1, equals - dot - 1), v.substr(equals + 1)});
    } else {
      return kNotMine;
    }
    return "";
  };
  if (std::string why = WalkOptions(args, o.shared, {"--json", "--stats", "--why"}, flag, option);
      !why.empty())
    return why;
  // Help wins over the combination rules below, so asking for it together with --why alone is no
  // error.
  if (o.shared.help) return "";
  if (o.replay.empty()) {
    if (o.why) return "--why goes with --replay";
    if (!o.overrides.empty()) return "--override goes with --replay";
    return "";
  }
  // A replay brings its own seed, settings, input and length.
  for (const char* mine : {"--level", "--seed", "--settings", "--script", "--social-sdk", "--fps",
                           "--seconds", "--matches", "--player", "--record", "--stats", "--frames"})
    if (std::find(o.shared.given.begin(), o.shared.given.end(), mine) != o.shared.given.end())
      return std::string(mine) + " does not go with --replay (the replay holds the run)";
  return "";
}

// Six significant digits without trailing zeros: 0.30000000000000004 reads "0.3". Times within a
// billionth of zero read "0", not as a tiny exponent or "-0".
std::string FormatTime(double t) {
  std::ostringstream s;
  s.precision(6);
  s << std::defaultfloat << (std::abs(t) < 1e-9 ? 0.0 : t);
  return s.str();
}

// Writes probe results as text or JSON lines. It keeps no progress of its own: what has been
// printed is marked in the lists the caller passes, so the same lists must come back every frame.
class Printer {
 public:
  Printer(std::ostream& out, bool json) : out_(out), json_(json) {}
  // The probes due at the run's clock `now`, and the --every lines.
  void Due(World& world, double now, std::vector<Probe>& probes, std::vector<Every>& every) {
    // A clock summed from frame times can land just short of a round value: ten steps of 0.1 make
    // 0.9999999999999999. The margin lets a probe at 1 print in that frame and not one frame late.
    const double eps = 1e-9;
    for (auto& p : probes) {
      if (!p.done && now + eps >= p.time) {
        p.done = true;
        Value(p.timeText, p.expr, Evaluate(world, p.expr));
      }
    }
    for (auto& e : every) {
      // At most one line per request and frame, labelled with the multiple and not with the clock.
      // With an interval of 0.1 and frames of 0.25 s, the frame at 0.25 prints as "0" and moves
      // `next` to 3; the frame at 0.5 prints as "0.3" and moves it to 6. The multiples between are
      // passed over, and the values are those of the frame that prints.
      if (now + eps >= double(e.next) * e.interval) {
        Value(FormatTime(double(e.next) * e.interval), e.expr, Evaluate(world, e.expr));
        e.next = long(std::floor((now + eps) / e.interval)) + 1;
      }
    }
  }
  void Value(const std::string& timeText, const std::string& expr, const ProbeResult& r) {
    if (json_) {
      nlohmann::json line{{"t", timeText}, {"expr", expr}};
      // The key tells success from failure; in text form a failure stands in angle brackets
      // instead.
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

// Plays a replay: its world, its input frame by frame, and its checks. 0 when every check
// matched, 1 at the first that did not, 2 for a replay that cannot be read or used.
int PlayReplay(const Options& o, std::ostream& out, std::ostream& err, SimTotals* totals) {
  auto refuse = [&](const std::string& why) {
    err << "kale-sim: " << why << "\n";
    return 2;
  };
  if (std::string bad = NotAFile("--replay", o.replay); !bad.empty()) return refuse(bad);
  std::string text;
  if (!ReadWholeFile(o.replay, text)) return refuse("cannot read replay " + o.replay);
  Replay replay;
  if (std::string why = ParseReplay(text, replay); !why.empty())
    return refuse(o.replay + ":" + why.substr(5));  // "line 12: ..." as FILE:12: ...
  // Everything that shapes the run comes from the replay. Only the content folder and the scene
  // can be named anew on the command line, and the digest comparison below refuses them if their
  // content differs from what was recorded.
  WorldSetup setup;
  setup.seed = replay.seed;
  setup.memorySettings = true;
  setup.content = o.shared.content.empty() ? replay.content : o.shared.content;
  setup.scene = o.scene.empty() ? replay.scene : o.scene;
  setup.socialSdkOk = replay.socialSdkOk;
  setup.draws = replay.draws;
  setup.storedValues = replay.settings;
  setup.screenWidth = replay.screenWidth;
  setup.screenHeight = replay.screenHeight;
  AppWorld app(setup);
  World& world = app.world();
  std::string digest = ContentDigest(world.content().root().string(), setup.scene);
  if (digest != replay.contentDigest)
    return refuse(o.replay + ": recorded on other content (digest " + replay.contentDigest +
                  ", this tree's " + digest + " in " + world.content().root().string() +
                  "): record it again");
  // Registered before the scene loads, because the values are given to components as they load.
  // They come after the digest check, which looks at the content folder.
  for (const auto& change : o.overrides)
    world.AddLoadOverride(change.type, change.field, change.value);
  if (std::string problem = LoadAppScene(world, std::nullopt); !problem.empty()) {
    err << "kale-sim: " << problem << "\n";
    return 3;
  }
  Printer printer(out, o.json);
  MatchWatcher watcher;
  ReplayPlayer player(replay);
  std::vector<Probe> probes = o.probes;
  std::vector<Every> every = o.every;
  // Frames count from 1, which leaves 0 free in `lastMatched` to mean that no check has matched
  // yet.
  for (uint64_t frame = 1; frame <= replay.frames; ++frame) {
    double dt = player.BeforeFrame(world, frame, err);
    world.Tick(dt);
    // Match lines and probes go out before the check, so those of a frame that turns out to differ
    // are still seen.
    if (auto r = watcher.AfterFrame(world)) out << (o.json ? r->Json() : r->Line()) << "\n";
    double now = world.time().time;
    printer.Due(world, now, probes, every);
    if (auto m = player.AfterFrame(world, frame)) {
      err << "kale-sim: " << o.replay << ": the state differs at frame " << frame << " (game time "
          << FormatTime(world.time().time) << " s, the check of line " << m->check->line
          << "); it last matched "
          << (m->lastMatched ? "at frame " + std::to_string(m->lastMatched) + " (game time " +
                                   FormatTime(m->lastMatchedTime) + " s)"
                             : std::string("at no check before"))
          << "\n";
      if (o.why) {
        // `check` points into `replay.checks`, so the subtraction gives its index. This holds only
        // while that vector stays unchanged, from the making of the player to here.
        WorldState recorded = RecordedState(replay, size_t(m->check - replay.checks.data()));
        if (StateDigest(recorded) != m->check->digest)
          err << "  (the state written at that check does not give its digest: the file is "
                 "damaged)\n";
        for (const std::string& line : StateDifferences(recorded, CaptureState(world)))
          err << "  " << line << "\n";
      }
      // Playback ends at the first difference, and `totals` is left as the caller had it.
      return 1;
    }
  }
  player.AtEnd(world, err);
  world.Quit();
  out << "replay " << o.replay << ": " << replay.frames << " frames, " << replay.checks.size()
      << " checks, the same state at each\n";
  if (totals) *totals = {world.time().time, world.time().frameCount};
  return 0;
}

}  // namespace

// Exit codes: 0 for a completed run, 1 for a replay whose state differs, 2 for arguments or files
// that cannot be used, 3 for a scene or level that cannot be loaded, 4 for a run out of frames.
// `totals` may be null and is filled only when a run reaches its end.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           SimTotals* totals) {
  Options o;
  if (std::string bad = ParseArgs(args, o); !bad.empty()) {
    err << "kale-sim: " << bad << "\n";
    return 2;
  }
  if (o.shared.help) {
    out << kUsage;
    return 0;
  }
  if (std::string bad = o.scene.empty() ? "" : NotAFile("--scene", o.scene); !bad.empty()) {
    err << "kale-sim: " << bad << "\n";
    return 2;
  }
  if (!o.replay.empty()) return PlayReplay(o, out, err, totals);
  std::vector<ScriptAction> actions;
  if (!o.shared.script.empty())
    if (std::string bad = LoadScript(o.shared.script, actions); !bad.empty()) {
      err << "kale-sim: " << bad << "\n";
      return 2;
    }

  // Output files are opened before the world is built, so a bad path ends the run before any
  // loading.
  Timeline timeline;
  if (std::string bad = o.timeline.empty() ? "" : timeline.Open(o.timeline); !bad.empty()) {
    err << "kale-sim: --timeline: " << bad << "\n";
    return 2;
  }

  FrameDump dump;
  if (std::string bad = o.frames.empty() ? "" : dump.Open(o.frames); !bad.empty()) {
    err << "kale-sim: --frames: " << bad << "\n";
    return 2;
  }

  WorldSetup setup;
  setup.seed = o.shared.seed;
  setup.draws = false;  // nothing draws: no render or UI lists are gathered
  setup.settings = o.shared.settings;
  setup.content = o.shared.content;
  setup.scene = o.scene;
  setup.socialSdkOk = o.shared.socialSdkOk;
  setup.level = o.shared.level;
  AppWorld app(setup);
  World& world = app.world();
  // Declared before the feed, which keeps a pointer to it, and so destroyed after it. Recording
  // starts before the scene is loaded.
  Recorder recorder;
  if (!o.shared.record.empty())
    if (std::string bad = recorder.Start(o.shared.record, world, o.shared.seed,
                                         o.shared.socialSdkOk, o.shared.content, o.scene);
        !bad.empty()) {
      err << "kale-sim: " << bad << "\n";
      return 2;
    }
  ScriptFeed feed(std::move(actions));
  feed.SetRecorder(&recorder);
  std::optional<FrameStats> stats;
  // --frames needs the timer too, since each row takes its time from `lastMs`. `o.stats` alone
  // decides whether the figures also appear on the match lines.
  if (o.stats || dump.open()) stats.emplace();
  // A scene or level that cannot be loaded is reported in one line and ends the run; anything
  // else logged during the load passes through.
  if (std::string problem = LoadAppScene(world, o.shared.level,
                                         [&](bool done) {
                                           // Brackets the start-up load, so that FrameStats books
                                           // it as the first scene's load time and not as a frame.
                                           if (!stats) return;
                                           if (done)
                                             stats->After(world);
                                           else
                                             stats->Before(world);
                                         });
      !problem.empty()) {
    err << "kale-sim: " << problem << "\n";
    return 3;
  }

  Printer printer(out, o.json);
  PlayerBot bot(o.player);
  MatchWatcher watcher;
  // A match reported after a frame ended with the scene that frame replaced.
  auto report = [&](std::optional<MatchReport> r, bool ended) {
    if (!r) return;
    // By now FrameStats has seen the frame that loaded the next scene and moved the ended match's
    // figures to `previous`. A match cut off by the end of the run is still in `current`.
    if (o.stats) r->frames = ended ? stats->previous() : stats->current();
    out << (o.json ? r->Json() : r->Line()) << "\n";
  };
  double dt = 1.0 / o.fps;
  // Taken after the start-up load, so the difference in `matchesEnded` is 0 during the first match
  // and grows by one with each later scene load.
  int loadsAtStart = world.scenesLoaded();
  int loadsChecked = loadsAtStart;
  auto matchesEnded = [&] { return world.scenesLoaded() - loadsAtStart; };
  const double eps = 1e-9;
  // The run's clock: game time, plus the time a script kept the app in the background, where
  // the world stands still. Script lines, probes and --seconds go by it.
  auto clock = [&] { return feed.Clock(world); };
  auto finish = [&]() -> int {
    if (std::string bad = recorder.Finish(); !bad.empty()) {
      err << "kale-sim: " << bad << "\n";
      return 2;
    }
    return 0;
  };
  // Bounds the loop by frames as well as by time, so a clock that advances too little per frame
  // cannot keep it going. Frames spent in the background count too, as `continue` still runs the
  // increment.
  const uint64_t budget = FrameBudget(o.seconds);
  for (uint64_t frames = 0; clock() + eps < o.seconds; ++frames) {
    if (frames == budget) {
      err << "kale-sim: the run used up its " << budget << " frames at game time "
          << FormatTime(world.time().time) << " s of " << FormatTime(o.seconds)
          << ": its frames are too short\n";
      finish();
      return 4;
    }
    // Nothing below happens for such a frame: no step, no timing, no printout. Probes that fall
    // due meanwhile print after the next frame that does run.
    if (!feed.BeforeFrame(world, dt, err)) continue;  // in the background
    bot.BeforeFrame(world);
    recorder.BeforeFrame(dt);
    // The dump wraps around the timer, which keeps its own work out of the measured time.
    // Afterwards it has to follow `stats->After`, which sets the `lastMs` it writes.
    if (dump.open()) dump.Before(world);
    if (stats) stats->Before(world);
    world.Tick(dt);
    if (stats) stats->After(world);
    if (dump.open()) dump.After(world, stats->lastMs());
    recorder.AfterFrame();  // a check is the recorder's time, not the frame's
    report(watcher.AfterFrame(world), true);
    timeline.AfterFrame(world);
    // The next level of a run comes with the scene loaded after each match.
    if (world.scenesLoaded() != loadsChecked) {
      loadsChecked = world.scenesLoaded();
      if (std::string problem = LevelProblem(world, std::nullopt, ""); !problem.empty()) {
        err << "kale-sim: after match " << matchesEnded() << ": " << problem << "\n";
        // Closes the recording up to here; a failure in that is printed, but the exit code stays
        // that of the level problem.
        finish();
        return 3;
      }
    }
    double now = clock();
    printer.Due(world, now, o.probes, o.every);
    if (o.matches && matchesEnded() >= *o.matches) break;
  }
  // A run stopped by its match count has just loaded the scene of a further match. Without this
  // test, --matches 1 could print a second line, a "timeout" for a match that had barely begun.
  if (!o.matches || matchesEnded() < *o.matches) report(watcher.AtCutOff(world), false);
  // The replay ends with the last frame, before the quit step.
  int code = finish();
  if (std::string bad = timeline.Close(world); !bad.empty()) {
    err << "kale-sim: --timeline: " << bad << "\n";
    // Each output is still closed and its failure printed after an earlier one, but the first
    // failure's code is kept.
    if (!code) code = 2;
  }
  if (std::string bad = dump.Close(); !bad.empty()) {
    err << "kale-sim: --frames: " << bad << "\n";
    if (!code) code = 2;
  }
  // Comes after the timeline is closed, since closing it still reads the world.
  world.Quit();
  if (totals) *totals = {world.time().time, world.time().frameCount};
  return code;
}

// Gives the reason RunSim would refuse these arguments at parsing, or "", without building a world
// or running anything.
std::string CheckSimArgs(const std::vector<std::string>& args) {
  Options o;
  return ParseArgs(args, o);
}

}  // namespace kale
