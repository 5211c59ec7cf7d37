// Replays: a recorded run plays back with the same state at every check, a changed rule is caught
// at the first check it changes with what it changed, and a bad replay is refused in one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/common/options.h"
#include "apps/common/replay.h"
#include "apps/sim/runner.h"
#include "engine/world.h"

namespace kale {
namespace {

namespace fs = std::filesystem;

// Records runs of a fixture scene, reads the replay files back and plays them again, checking that
// equal states pass, differing ones are reported and unusable replays are refused. The Replays
// tests go through RunSim with files in a folder of their own, while the reader tests hand
// ParseReplay the text of a small fixture replay, whole or with one line broken. The last test
// works on a World directly and compares two captured states, which is what the --why report is
// built on.
const std::string kFixtures = KALE_TEST_FIXTURES;

struct SimRun {
  // The tests here expect 0 for success, 1 when the state differs from the recording, and 2 for
  // refused arguments or replays.
  int code;
  std::string out, err;
};

SimRun Sim(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunSim(args, out, err);
  return {code, out.str(), err.str()};
}

std::string ReadText(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path.string(), text)) << path;
  return text;
}

// Blank lines are kept and a final newline adds no extra entry, so an index plus one is the line
// number an error message gives.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class Replays : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kale-replay-test-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, so a test starts from
    // an empty folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text) {
    // Binary mode keeps "\n" unchanged on each platform, and the stream closes before the path is
    // returned for reading.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }

  // Records the spawner fixture scene for `seconds`, played with `script`.
  fs::path Record(const std::string& script, const std::string& seconds = "4") {
    // The replay and script names are fixed, so a second recording in the same test overwrites the
    // first.
    fs::path replay = dir / "run.replay";
    SimRun r = Sim({"--scene", kFixtures + "/spawner_scene.json", "--content", kFixtures,
                    "--seconds", seconds, "--script", Write("script.txt", script).string(),
                    "--record", replay.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return replay;
  }

  fs::path dir;
};

// Times are on the run's clock and fit in the four seconds Record plays by default. The pause
// takes 1.5 to 2.5 s of them, and the dt line changes the frame length for the rest of the run.
const char* const kEveryKindOfInput =
    "0.2 touch-begin 540 1200\n"
    "0.3 touch-move 600 1000\n"
    "0.5 touch-end 600 1000\n"
    "0.6 click 100 200\n"
    "0.7 key space\n"
    "0.8 joystick 0.5 -0.25\n"
    "1.2 set FixtureSpawner.interval 0.75\n"
    "1.5 pause\n"
    "2.5 resume\n"
    "2.6 dt 0.05\n"
    "3.5 call #Spawner/FixtureSpawner.Clear\n";

TEST_F(Replays, ARecordedRunPlaysBackWithTheSameStateAtEveryCheck) {
  fs::path replay = Record(kEveryKindOfInput);
  Replay read;
  // ParseReplay returns the reason for a refusal, or an empty string on success.
  ASSERT_EQ(ParseReplay(ReadText(replay), read), "");
  // Everything the world saw is there, in the order it saw it, the pause and the script's
  // changes of the world included.
  std::vector<std::string> kinds;
  for (const ReplayEvent& e : read.events) {
    if (e.kind == ReplayEvent::Kind::Set) kinds.push_back("set");
    if (e.kind == ReplayEvent::Kind::Call) kinds.push_back("call");
    // The input member is looked at only for events of kind Input; sets and calls have been listed
    // by now.
    if (e.kind != ReplayEvent::Kind::Input) continue;
    switch (e.input.kind) {
      case InputEvent::Kind::FingerDown:
        kinds.push_back("finger-down");
        break;
      case InputEvent::Kind::MouseDown:
        kinds.push_back("mouse-down");
        break;
      case InputEvent::Kind::Key:
        kinds.push_back("key " + e.input.key);
        break;
      case InputEvent::Kind::Joystick:
        kinds.push_back("joystick");
        break;
      case InputEvent::Kind::Pause:
        kinds.push_back("pause");
        break;
      case InputEvent::Kind::Resume:
        kinds.push_back("resume");
        break;
      // Finger moves and releases are left out of the list, so the test does not depend on how
      // they are recorded.
      default:
        break;
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"finger-down", "mouse-down", "key space", "joystick",
                                             "set", "pause", "resume", "call"}));
  // Each entry pairs the frame a length starts at with that length: the first is the run's initial
  // one, the second comes from the script's dt line.
  ASSERT_EQ(read.lengths.size(), 2u);
  EXPECT_DOUBLE_EQ(read.lengths[1].second, 0.05);
  // Game time stood still for the second away: three game seconds, a check at the end of each
  // (the last of them the last frame's).
  ASSERT_EQ(read.checks.size(), 3u);
  // At the initial 1/60 s a frame, the first game second is complete at frame 60.
  EXPECT_EQ(read.checks[0].frame, 60u);

  // No scene, content or length is passed, so the playback has to take them from the replay.
  SimRun r = Sim({"--replay", replay.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(" frames, 3 checks, the same state at each"), std::string::npos) << r.out;
}

// A rule changed after the recording (here through a load override, as an edit of the code
// would) is caught at the first check after it changed the world, with what it changed.
TEST_F(Replays, AChangedRuleFailsAtItsFrameAndNamesTheFields) {
  // The empty script leaves the spawner at its recorded interval of 1 s.
  fs::path replay = Record("");
  std::vector<std::string> args{"--replay", replay.string(), "--override",
                                "FixtureSpawner.interval=0.4"};
  SimRun quiet = Sim(args);
  EXPECT_EQ(quiet.code, 1);
  // At 0.4 s apart, crates come at about 0.4 and 0.8 s, so two exist by the check at frame 60,
  // where the recording had none.
  EXPECT_NE(quiet.err.find("the state differs at frame 60 (game time 1 s"), std::string::npos)
      << quiet.err;
  EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;

  args.push_back("--why");
  SimRun why = Sim(args);
  EXPECT_EQ(why.code, 1);
  auto lines = Lines(why.err);
  ASSERT_GE(lines.size(), 3u) << why.err;
  // --why adds lines after the usual message without changing it. The substr drops the newline
  // that Lines has already stripped from its side.
  EXPECT_EQ(lines[0], quiet.err.substr(0, quiet.err.size() - 1));
  // Looks in all the lines, so the order of the differences is left open.
  auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("Spawner FixtureSpawner.interval: recorded 1, now 0.4")) << why.err;
  EXPECT_TRUE(has("Spawner FixtureSpawner.spawned: recorded 0, now 2")) << why.err;
  EXPECT_TRUE(has(": now there, not recorded")) << why.err;  // the early second crate
}

// The replay names what it was recorded on; other content, another version, or a file that is
// no replay are refused in one line before anything plays, as is a replay that cannot be written.
TEST_F(Replays, WhatCannotBePlayedIsRefusedInOneLine) {
  fs::path replay = Record("", "1.5");
  std::string text = ReadText(replay);

  fs::path other = dir / "content";
  fs::copy(kFixtures, other, fs::copy_options::recursive);
  // An added newline leaves the JSON's meaning as it was but changes the file, which is enough to
  // change the content digest.
  std::ofstream(other / "prefabs" / "crate.json", std::ios::app) << "\n";
  // Replaces just the first line, so the version is the only thing that can be refused.
  fs::path newer = Write("newer.replay", "kale-replay 2" + text.substr(text.find('\n')));
  // Searching from the back finds the closing "end" line; the cut file is one line shorter, which
  // is where its error is expected.
  fs::path cut = Write("cut.replay", text.substr(0, text.rfind("end ")));
  // Keeps the header, up to the first frame length, which is set at frame 1.
  std::string head = text.substr(0, text.find("1 dt"));
  fs::path badLine = Write("bad.replay", head + "1 dt -1\n");
  // Counted from the header instead of written out, so the test still holds if the header gains a
  // line.
  const std::string badLineNumber = std::to_string(Lines(head).size() + 1);
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--replay", replay.string(), "--content", other.string()},
       "run.replay: recorded on other content (digest "},
      {{"--replay", newer.string()},
       "newer.replay:1: a replay of format version 2; this build reads version 1"},
      {{"--replay", cut.string()},
       "cut.replay:" + std::to_string(Lines(text).size() - 1) +
           ": the replay ends without its \"end\" line"},
      {{"--replay", badLine.string()},
       "bad.replay:" + badLineNumber + ": dt takes a frame length in seconds"},
      {{"--replay", (kFixtures + "/spawner_scene.json")}, "spawner_scene.json:1: not a replay"},
      {{"--replay", (dir / "missing.replay").string()}, "cannot read replay "},
      {{"--replay", dir.string()}, "--replay: " + dir.string() + " is not a file"},
      {{"--replay", replay.string(), "--seed", "3"}, "--seed does not go with --replay"},
      {{"--replay", replay.string(), "--script", "s.txt"}, "--script does not go with --replay"},
      {{"--why"}, "--why goes with --replay"},
      {{"--record", (dir / "no" / "such" / "run.replay").string()}, "cannot write replay "},
      {{"--replay", replay.string(), "--override", "interval=3"},
       "--override takes TYPE.FIELD=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    SimRun r = Sim(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Empty output shows that the refusal came before anything was played or printed.
    EXPECT_EQ(r.out, "");
  }
}

// The reader on a small replay of every kind of line, and on broken copies of it.
TEST(ReplayReader, ReadsEveryKindOfLine) {
  std::string text;
  ASSERT_TRUE(ReadWholeFile(kFixtures + "/replay/small.replay", text));
  Replay r;
  ASSERT_EQ(ParseReplay(text, r), "");
  EXPECT_EQ(r.seed, 7u);
  EXPECT_EQ(r.settings, (std::map<std::string, int>{{"level", 2}}));
  ASSERT_EQ(r.events.size(), 7u);
  // 960.5 is exact in a float, so plain equality is enough; the fraction shows that positions are
  // not cut to whole numbers.
  EXPECT_EQ(r.events[1].input.position.y, 960.5f);
  // Values and key names may contain spaces, so the reader must take the rest of the line and not
  // a single word.
  EXPECT_EQ(r.events[2].value, "my Tower");
  EXPECT_EQ(r.events[6].input.key, "left shift");
  EXPECT_EQ(r.events[6].frame, 4u);
  ASSERT_EQ(r.checks.size(), 1u);
  EXPECT_EQ(r.checks[0].frame, 3u);
  // The second argument is an index into checks, not a frame number: 0 is the check at frame 3.
  WorldState state = RecordedState(r, 0);
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(*state[0].Find("name"), "Box");
  // Frames 1 to 3 last 1/60 s and frame 4 lasts 0.5 s. The comparison is exact, so the written
  // length must read back as the same double.
  EXPECT_EQ(r.lengths, (std::vector<std::pair<uint64_t, double>>{{1, 1.0 / 60}, {4, 0.5}}));
  EXPECT_EQ(r.frames, 4u);
}

// One edit to the small replay, and the refusal it must cause.
struct Broken {
  const char* name;
  int line;                 // of the small replay, from 1
  const char* replacement;  // nullptr: the line is left out
  // The message must begin with this; what follows it is not checked.
  const char* error;
};

void PrintTo(const Broken& b, std::ostream* os) {
  *os << b.name;
}

class ReplayRefusals : public ::testing::TestWithParam<Broken> {};

TEST_P(ReplayRefusals, NameTheLineAndWhatIsWrong) {
  std::string text;
  ASSERT_TRUE(ReadWholeFile(kFixtures + "/replay/small.replay", text));
  std::vector<std::string> lines = Lines(text);
  const Broken& b = GetParam();
  size_t at = size_t(b.line - 1);
  if (at >= lines.size())
    lines.push_back(b.replacement);
  else if (b.replacement)
    lines[at] = b.replacement;
  else
    lines.erase(lines.begin() + long(at));
  std::string broken;
  for (const std::string& l : lines)
    broken += l + "\n";
  Replay r;
  std::string why = ParseReplay(broken, r);
  EXPECT_EQ(why.substr(0, std::string(b.error).size()), b.error) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  // A refusal must hand back no events, even when it comes at the last line, after all of them
  // have been read.
  EXPECT_TRUE(r.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    SmallReplay, ReplayRefusals,
    ::testing::Values(
        Broken{"NotAReplay", 1, "{\"objects\": []}", "line 1: not a replay"},
        Broken{"AnotherVersion", 1, "kale-replay 3",
               "line 1: a replay of format version 3; this build reads version 1"},
        Broken{"NegativeSeed", 2, "seed -1", "line 2: the seed \"-1\" is not a whole number"},
        Broken{"ShortDigest", 3, "content-digest 12ab",
               "line 3: the content digest \"12ab\" is not 16 hex digits"},
        Broken{"HeaderLineMissing", 7, nullptr,
               "line 7: expected \"draws ...\", found \"screen 1080 1920\""},
        Broken{"NoScreen", 8, "screen 0 1920", "line 8: screen takes a width and a height"},
        Broken{"SettingNotANumber", 9, "setting level two", "line 9: setting takes a key"},
        Broken{"FrameZero", 11, "0 finger-down 0 540 960", "line 11: expected a frame number"},
        Broken{"FrameGoesBack", 14, "1 call #Spawner/FixtureSpawner.Clear",
               "line 14: frame 1 comes after frame 2"},
        Broken{"PositionNotFinite", 11, "1 finger-down 0 nan 960",
               "line 11: finger-down takes a finger and X Y"},
        Broken{"FrameOfNoLength", 10, "1 dt 0",
               "line 10: dt takes a frame length in seconds above 0 up to 3600"},
        Broken{"UnknownAction", 12, "2 teleport 1 2", "line 12: unknown action \"teleport\""},
        Broken{"PauseWithAWord", 15, "3 pause now", "line 15: pause takes nothing"},
        Broken{"StateOutsideACheck", 17, nullptr, "line 17: a state line outside a check"},
        Broken{"StateThatMissesItsDigest", 19, "= 1 name Crate",
               "line 23: the state written after the check of line 17 does not give its digest"},
        Broken{"StateOfAnUnlistedObject", 19, "= 2 name Box", "line 19: object 2 is not in"},
        Broken{"BadEscape", 19, "= 1 name B\\q", "line 19: a bad escape"},
        Broken{"NoEnd", 23, nullptr, "line 22: the replay ends without its \"end\" line"},
        Broken{"SomethingAfterTheEnd", 24, "5 key x", "line 24: nothing may follow the \"end\""},
        Broken{"EndBeforeItsFrames", 23, "end 2", "line 23: the end comes before frame"},
        Broken{"EndBeyondTheLimit", 23, "end 99999999999",
               "line 23: end takes the number of frames, up to 1000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// What --why prints: values that changed, objects gone and objects new, named by creation number
// and name.
TEST(ReplayState, DifferencesNameTheObjectAndTheValue) {
  World world;
  GameObject& kept = world.CreateObject("Kept");
  GameObject& gone = world.CreateObject("Gone");
  WorldState before = CaptureState(world);
  kept.node().SetLocalPosition({1, 2, 3});
  world.Destroy(gone.ref());
  world.Tick(0.02);
  // New gets number 3, not the 2 that Gone had. With a reused number the two would be compared as
  // one changed object instead of being listed as one gone and one new.
  world.CreateObject("New");
  WorldState after = CaptureState(world);
  // A check compares digests, so a changed world has to give a different one.
  EXPECT_NE(StateDigest(before), StateDigest(after));
  EXPECT_EQ(
      StateDifferences(before, after),
      (std::vector<std::string>{"#1 Kept position: recorded 0 0 0, now 1 2 3",
                                "#2 Gone: recorded, now gone", "#3 New: now there, not recorded"}));
  EXPECT_EQ(StateDifferences(after, after), std::vector<std::string>{});
  // The third argument limits how many differences are written out: of three, one is shown and the
  // other two are only counted.
  EXPECT_EQ(
      StateDifferences(before, after, 1),
      (std::vector<std::string>{"#1 Kept position: recorded 0 0 0, now 1 2 3", "... and 2 more"}));
}

}  // namespace
}  // namespace kale
