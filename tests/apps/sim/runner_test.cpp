// The headless runner's command line: probes, scripts, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/common/script.h"
#include "apps/sim/runner.h"
#include "engine/log.h"

namespace kale {
namespace {

const std::string kFixtures = KALE_TEST_FIXTURES;

// What one RunSim call left behind. The two streams are kept apart so that a test can check that a
// refused run printed nothing on out.
struct SimRun {
  int code;
  std::string out, err;
};

// Runs the spawner fixture with the options given and captures both streams. The exit code is only
// handed back, so a test that cares about it has to check it.
SimRun Sim(std::vector<std::string> args) {
  std::ostringstream out, err;
  args.insert(args.begin(), {"--scene", kFixtures + "/spawner_scene.json", "--content", kFixtures});
  int code = RunSim(args, out, err);
  return {code, out.str(), err.str()};
}

// The process id keeps test programs running side by side off each other's files. Within one
// process the name has to be unique, because a second write under the same name replaces the first
// text.
std::string WriteTemp(const std::string& name, const std::string& text) {
  auto path = std::filesystem::temp_directory_path() /
              ("kale-sim-test-" + std::to_string(::getpid()) + "-" + name);
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // caller hands the path to RunSim.
  std::ofstream(path) << text;
  return path.string();
}

TEST(SimRunner, ProbesPrintInTheFirstFrameAtOrAfterTheirTime) {
  // The probes are given out of order (2.5 before 1.5) and come out sorted by time, while the two
  // at 2.5 keep their command-line order. Each row shows the time asked for, not the time of the
  // frame that answered it. With a crate a second, 0.5 s finds none and 2.5 s finds two.
  SimRun r = Sim({"--seconds", "5", "--probe", "0.5:FixtureSpawner.spawned", "--probe",
                  "2.5:FixtureSpawner.spawned", "--probe", "2.5:#Spawner/FixtureCounter.alive",
                  "--probe", "1.5:FixtureSpawner.last", "--probe", "3:#Spawner.position"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "0.5 FixtureSpawner.spawned = 0\n"
            "1.5 FixtureSpawner.last = Crate\n"
            "2.5 FixtureSpawner.spawned = 2\n"
            "2.5 #Spawner/FixtureCounter.alive = 2\n"
            "3 #Spawner.position = (0, 0, 5)\n");
}

TEST(SimRunner, EveryPrintsFromZeroAtItsInterval) {
  // The run stops at 4.4 s, just short of the fourth row at 4.5 s, so only 0, 1.5 and 3 print. The
  // row at 3 s still says 2, as the third crate is not yet counted in that frame.
  SimRun r = Sim({"--seconds", "4.4", "--every", "1.5:FixtureSpawner.spawned"});
  EXPECT_EQ(r.out,
            "0 FixtureSpawner.spawned = 0\n"
            "1.5 FixtureSpawner.spawned = 1\n"
            "3 FixtureSpawner.spawned = 2\n");
}

TEST(SimRunner, ScriptsSetFieldsAndCallOperations) {
  // The dt line has the earliest time after the set line but stands last in the file, so the
  // script also relies on being sorted by time.
  std::string script = WriteTemp("script.txt",
                                 "// stop after the first crate, then clear what was made\n"
                                 "0 set FixtureSpawner.count 1\n"
                                 "2 call #Spawner/FixtureSpawner.Clear\n"
                                 "0.5 dt 0.05\n");
  // Two counts tell the operations apart. Clear at 2 s takes the number alive from 1 at 1.9 s to 0
  // at 2.1 s, while the number spawned stays 1 to the end because count was lowered to 1 before
  // the first crate.
  SimRun r =
      Sim({"--seconds", "3", "--script", script, "--probe", "1.9:FixtureCounter.alive", "--probe",
           "2.1:FixtureCounter.alive", "--probe", "3:FixtureSpawner.spawned", "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The whole object is matched, so this also fixes the JSON form: the keys in this order, and
  // time and value written as strings even when they are numbers.
  EXPECT_NE(r.out.find(R"({"expr":"FixtureCounter.alive","t":"1.9","value":"1"})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"expr":"FixtureCounter.alive","t":"2.1","value":"0"})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("t":"3","value":"1")"), std::string::npos) << r.out;
}

// The stand-in social SDK is configured on the command line, not through the stored settings.
TEST(SimRunner, TheSocialSdkStandInIsConfiguredOnTheCommandLine) {
  std::string scene = WriteTemp("sdk_scene.json", R"({"objects": [{"name": "SdkStartUp",
      "components": [{"type": "StartGAFB"}]}]})");
  // This stored value would ask for a failure if it were read. The first case expects success all
  // the same, which shows that only the command line decides.
  std::string settings = WriteTemp("sdk_settings.json", R"({"sdk.social.ok": 0})");
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {{"--settings", settings}, "Initialized the Facebook SDK"},
      {{"--social-sdk", "ok"}, "Initialized the Facebook SDK"},
      {{"--social-sdk", "fails"}, "Failed to Initialize the Facebook SDK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args{"--scene", scene, "--seconds", "0.1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A fresh capture for each case, set up before the run, so the count below holds this case's
    // lines alone.
    LogCapture log;
    std::ostringstream out, err;
    EXPECT_EQ(RunSim(args, out, err), 0) << err.str();
    EXPECT_EQ(log.Count(c.line), 1);
  }
}

// The last figure of a probed vector, "(x, y, z)": its z.
float ZOf(const std::string& out, const std::string& time) {
  // The time has to be spelled as on the command line, since the row repeats that text. The search
  // takes the first match anywhere, so a time must not be the tail of an earlier one: "8" would
  // match inside "2.8 #Builder".
  size_t line = out.find(time + " #Builder.position = (");
  // NAN is near or equal to nothing, so a missing row fails the caller's comparison instead of
  // passing as some position.
  if (line == std::string::npos) return NAN;
  size_t end = out.find(')', line);
  // Searching back from the bracket finds the comma before the last figure. For "(0, 0, 5)" the
  // text between them is " 5", and stof skips the space.
  size_t comma = out.rfind(',', end);
  return std::stof(out.substr(comma + 1, end - comma - 1));
}

// A script's finger steers as a player's does: touches alone drag the builder to the tower, where
// it stands against it, and back, and it stops when the finger comes up.
TEST(SimRunner, AScriptedDragWalksTheBuilderToTheTowerAndBack) {
  // Screen y grows downwards: 1080 is 120 above the point first touched and 1320 is 120 below it.
  // x stays at 540, so the drag has no sideways part and z alone tells how far the builder went.
  std::string script = WriteTemp("drag.txt",
                                 "0.5 touch-begin 540 1200\n"
                                 "0.6 touch-move 540 1080\n"  // full deflection up the screen
                                 "3 touch-move 540 1320\n"    // and down
                                 "4.8 touch-end 540 1320\n");
  std::ostringstream out, err;
  // RunSim is called directly because the Sim helper would put the spawner scene in front.
  int code = RunSim({"--scene", kFixtures + "/drag_scene.json", "--content", kFixtures, "--seconds",
                     "6", "--script", script, "--probe", "2.8:#Builder.position", "--probe",
                     "5.2:#Builder.position", "--probe", "6:#Builder.position"},
                    out, err);
  ASSERT_EQ(code, 0) << err.str();
  // The tower's face is at 7.5 m and the builder 0.4 m wide.
  EXPECT_NEAR(ZOf(out.str(), "2.8"), 7.1f, 0.1f) << out.str();
  EXPECT_NEAR(ZOf(out.str(), "5.2"), 0, 0.5f) << out.str();
  // Both probes come after the finger lifts at 4.8 s, so the two positions have to be equal, not
  // just near: any drift between 5.2 s and 6 s fails.
  EXPECT_FLOAT_EQ(ZOf(out.str(), "6"), ZOf(out.str(), "5.2")) << out.str();
}

// A script sends the app to the background and brings it back: no frames run while it is away
// (the spawner, a crate a second, makes nothing), the run's clock goes on, and coming back
// reports the app to the social SDK once more.
TEST(SimRunner, APausedAppStandsStillAndComingBackReportsTheApp) {
  std::string scene = WriteTemp("pause_scene.json", R"({"objects": [
      {"name": "SdkStartUp", "components": [{"type": "StartGAFB"}]},
      {"name": "Spawner", "components": [{"type": "FixtureSpawner", "prefab": "prefabs/crate",
                                          "interval": 1, "count": 5}]}]})");
  std::string script = WriteTemp("pause.txt",
                                 "1.5 pause\n"
                                 "3 pause\n"  // already away: changes nothing
                                 "4.5 resume\n");
  // The capture has to start before the run, or the first of the two reports, made at start-up,
  // would be missed.
  LogCapture log;
  std::ostringstream out, err;
  // The app is away from 1.5 s to 4.5 s, so 3 s of the run's clock are not played. The probe at
  // 5.8 s therefore sees the game at about 2.8 s, with two crates made where an unbroken run would
  // have had five.
  int code = RunSim({"--scene", scene, "--content", kFixtures, "--seconds", "6", "--script", script,
                     "--probe", "1.4:FixtureSpawner.spawned", "--probe",
                     "3.2:FixtureSpawner.spawned", "--probe", "5.8:FixtureSpawner.spawned"},
                    out, err);
  ASSERT_EQ(code, 0) << err.str();
  // 3.2 s falls while away: it prints in the first frame back, 1.5 s into the game.
  EXPECT_EQ(out.str(),
            "1.4 FixtureSpawner.spawned = 1\n"
            "3.2 FixtureSpawner.spawned = 1\n"
            "5.8 FixtureSpawner.spawned = 2\n");
  EXPECT_EQ(log.Count("event activate_app"), 2);  // the start, and the return
}

TEST(SimRunner, ASeedReproducesARun) {
  // The two runs are compared with each other and not with fixed figures, so a change to the
  // physics or the scene does not upset this test as long as a seed still repeats itself.
  std::vector<std::string> args{"--seconds", "3", "--seed", "9", "--every", "0.5:#Crate.position"};
  EXPECT_EQ(Sim(args).out, Sim(args).out);
}

// One command line that has to be refused. The reason is only a part of the expected message, and
// it is a std::string because some cases build it from the temporary folder's path.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string reason;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of Refusal. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class SimRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(SimRefusals, ExitNonZeroWithAOneLineReason) {
  std::ostringstream out, err;
  // A copy, because the parameter is const and the fixture options may be put in front. A case
  // that names its own scene gets no --content either.
  std::vector<std::string> args = GetParam().args;
  // The fixture scene, unless the case names its own.
  if (std::find(args.begin(), args.end(), "--scene") == args.end())
    args.insert(args.begin(),
                {"--scene", kFixtures + "/spawner_scene.json", "--content", kFixtures});
  int code = RunSim(args, out, err);
  EXPECT_EQ(code, GetParam().code);
  std::string e = err.str();
  EXPECT_NE(e.find(GetParam().reason), std::string::npos) << e;
  // Exactly one newline means the message is a single, finished line: neither a missing line end
  // nor a second line of detail passes.
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
}

// The values are built before any test runs, so all the script files exist at once and each case
// needs a file name of its own. Code 2 refuses an option or a script, 3 is a scene that is not
// there, and 4 is a run that started but could not finish. The number cases sit just past a limit:
// 2147483648 is one above the largest int, and 1e-320 is not zero but below the smallest normal
// double. The names become test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SimRefusals,
    ::testing::Values(
        Refusal{"UnknownOption", {"--speed", "2"}, 2, "unknown option \"--speed\""},
        Refusal{"MissingValue", {"--fps"}, 2, "--fps needs a value"},
        Refusal{"UnknownOptionLast", {"--speed"}, 2, "unknown option \"--speed\""},
        Refusal{"BadFps", {"--fps", "0"}, 2, "--fps: \"0\" is out of range: from 1 to 10000"},
        Refusal{"BadProbe", {"--probe", "soon:X.y"}, 2, "\"soon\" is not a time"},
        Refusal{"PauseWithAnArgument",
                {"--script", WriteTemp("pause_arg.txt", "1 pause 2\n")},
                2,
                "line 1: pause takes nothing"},
        Refusal{"BadSocialSdk", {"--social-sdk", "maybe"}, 2, "--social-sdk takes ok or fails"},
        Refusal{"MissingScene", {"--scene", "/nonexistent/scene.json"}, 3, "no such content file"},
        Refusal{"FramesFileUnwritable",
                {"--frames", "/nonexistent/frames.csv"},
                2,
                "--frames: cannot write /nonexistent/frames.csv"},
        Refusal{"BadScriptLine",
                {"--script", WriteTemp("bad.txt", "0 click 1 2\n1 teleport 3 4\n")},
                2,
                "line 2: unknown action \"teleport\""},
        // Numbers beyond a double, or in no sensible range, are refused by name.
        Refusal{"SecondsBeyondDouble",
                {"--seconds", "1e400"},
                2,
                "--seconds: \"1e400\" is not a finite number"},
        Refusal{"FpsBeyondDouble", {"--fps", "1e400"}, 2, "--fps: \"1e400\" is not a finite"},
        Refusal{"ProbeBeyondDouble", {"--probe", "1e400:X.y"}, 2, "\"1e400\" is not a time"},
        Refusal{"EveryBeyondDouble", {"--every", "1e400:X.y"}, 2, "\"1e400\" is not a time"},
        Refusal{"EveryTooOften", {"--every", "1e-300:X.y"}, 2, "\"1e-300\" is not a time"},
        Refusal{"SubnormalSeconds", {"--seconds", "1e-320"}, 2, "is too close to zero"},
        Refusal{"NoSeconds", {"--seconds", "0"}, 2, "--seconds: \"0\" is not above 0"},
        Refusal{"MatchesBeyondInt",
                {"--matches", "2147483648"},
                2,
                "--matches: \"2147483648\" is out of range"},
        Refusal{"SeedBeyondUint64",
                {"--seed", "99999999999999999999"},
                2,
                "--seed: \"99999999999999999999\" is out of range"},
        Refusal{"ScriptIsAFolder",
                {"--script", std::filesystem::temp_directory_path().string()},
                2,
                "--script: " + std::filesystem::temp_directory_path().string() + " is not a file"},
        Refusal{"SceneIsAFolder",
                {"--scene", std::filesystem::temp_directory_path().string()},
                2,
                " is not a file"},
        // Script lines whose numbers could block or end a run.
        Refusal{"ScriptTimeNan",
                {"--script", WriteTemp("nan.txt", "nan key space\n1 key x\n")},
                2,
                "line 1: expected a time in seconds from 0 to 1000000: \"nan\" is not a finite"},
        Refusal{"ScriptDtBelowDouble",
                {"--script", WriteTemp("dt.txt", "0 dt 1e-400\n")},
                2,
                "line 1: dt takes a frame length in seconds above 0 up to 3600"},
        Refusal{"ScriptDtNan",
                {"--script", WriteTemp("dtnan.txt", "0 dt nan\n")},
                2,
                "line 1: dt takes"},
        Refusal{"ScriptSubnormalTime",
                {"--script", WriteTemp("sub.txt", "1e-320 key x\n")},
                2,
                "too close to zero"},
        Refusal{"ScriptSetNan",
                {"--script", WriteTemp("setnan.txt", "0 set #BlueBuilder.position nan,nan,nan\n")},
                2,
                "line 1: set: \"nan\" is not a finite number"},
        // Frames too short to move game time on end the run instead of spinning for ever.
        Refusal{"FramesTooShort",
                {"--seconds", "1", "--script", WriteTemp("tiny.txt", "0 dt 1e-30\n")},
                4,
                "the run used up its 20000 frames at game time 0 s of 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimScript, LinesAreCheckedAndSortedByTime) {
  // Five lines give three actions: the comment and the blank line are dropped, and the action at 2
  // s moves from first to last.
  ScriptParse ok =
      ParseScript("2 key space\n1 joystick 0.5 -1\n; a comment\n\n1 touch-begin 540 960\n");
  ASSERT_EQ(ok.error, "");
  ASSERT_EQ(ok.actions.size(), 3u);
  EXPECT_EQ(ok.actions[0].verb, "joystick");
  EXPECT_EQ(ok.actions[1].verb, "touch-begin");  // equal times keep their order
  EXPECT_EQ(ok.actions[2].name, "space");
  EXPECT_EQ(ParseScript("0 joystick 2 0\n").error, "line 1: joystick takes X Y, each from -1 to 1");
  EXPECT_EQ(ParseScript("x click 1 2\n").error,
            "line 1: expected a time in seconds from 0 to 1000000: \"x\" is not a number");
  // Values that are no number are left to the field; numbers that are no finite value are not.
  EXPECT_EQ(ParseScript("0 set A.label nancy\n0 set A.v (1, 2)\n").error, "");
  // A value is checked part by part between its commas, so the message names 1e999 and not the
  // whole value. The words above pass because "nancy" only begins like nan.
  EXPECT_EQ(ParseScript("0 set A.v 1,1e999\n").error,
            "line 1: set: \"1e999\" is not a finite number");
  EXPECT_EQ(ParseScript("1 set A.b\n").error, "line 1: set takes EXPR VALUE");
}

// The list is kept by hand: an option dropped from the help fails here, but a new option is
// covered only once it is added below. Help needs no scene and no level to succeed.
TEST(SimRunner, HelpListsEveryOptionAndExitsZero) {
  for (const char* help : {"--help", "-h"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunSim({help}, out, err), 0) << err.str();
    for (const char* option :
         {"--scene",    "--level",    "--seed",       "--fps",    "--seconds", "--matches",
          "--settings", "--script",   "--probe",      "--every",  "--json",    "--stats",
          "--content",  "--player",   "--social-sdk", "--record", "--replay",  "--why",
          "--override", "--timeline", "--frames",     "--help"})
      EXPECT_NE(out.str().find(option), std::string::npos) << option;
  }
}

// A copy of the checker's small content tree, whose level can be broken.
class SimContent : public ::testing::Test {
 protected:
  // The folder is named after the process and the test, so tests do not share a tree, and whatever
  // an earlier run left under that name is cleared first. The copy has to be recursive, or the
  // levels folder would not come along.
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("kale-sim-content-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::copy(kFixtures + "/check/content", root,
                          std::filesystem::copy_options::recursive);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // Runs on the copied tree for one second. The level is left to the test, which names it in its
  // own options.
  SimRun Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    args.insert(args.begin(), {"--content", root.string(), "--seconds", "1"});
    int code = RunSim(args, out, err);
    return {code, out.str(), err.str()};
  }
  // Made anew by SetUp and deleted by TearDown, so a test may overwrite files in it without
  // touching the shared fixtures.
  std::filesystem::path root;
};

// A level that cannot be loaded is never a clean run without a match line.
TEST_F(SimContent, ALevelThatCannotLoadEndsTheRunWithCodeThree) {
  // The untouched tree has to load and print a result first. That way the two failures below can
  // only come from the level asked for or the file overwritten.
  SimRun clean = Run({"--level", "1"});
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_NE(clean.out.find("result="), std::string::npos) << clean.out;

  // A level that is not there: the game would fall back on level 1; the run says so and stops.
  SimRun missing = Run({"--level", "7"});
  EXPECT_EQ(missing.code, 3);
  EXPECT_NE(missing.err.find("level template \"7\" is missing"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");

  // This replaces level 1 with valid JSON whose scale is a single number where three are expected,
  // so the refusal comes from reading the field and not from parsing the file.
  std::ofstream(root / "levels" / "1.json") << R"({"objects": [{"name": "Broken", "scale": 1}]})";
  SimRun broken = Run({"--level", "1"});
  EXPECT_EQ(broken.code, 3);
  EXPECT_NE(broken.err.find("scale: expected [x, y, z]"), std::string::npos) << broken.err;
  EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
  // No result line may appear, so a script that reads only the output cannot take the broken level
  // for a played match.
  EXPECT_EQ(broken.out, "");
}

}  // namespace
}  // namespace kale
