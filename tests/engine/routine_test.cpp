// Timed routines: first step inside the start call, wait resumption, order, stopping, endings.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "tests/engine/test_components.h"

namespace kale {
namespace {

using test::Journal;

// Drives timed routines frame by frame and checks when each one resumes and what ends it. The
// component's routines write their label and the current frame number to a shared journal, so the
// order of its entries shows the order in which runs were resumed. Tests start routines by the
// names registered below, tick the world and compare the whole journal. Fields such as seconds and
// loops are read while a routine runs, so they must be set before the start call.
class Timed : public Component {
 public:
  std::string label = "t";
  float seconds = 0;
  int loops = 1;
  ObjectRef target;
  // Set, the frame step starts "Frames" and "Wait" in the first frame it sees.
  bool startInFrameStep = false;

  void OnFrame() override {
    if (!startInFrameStep) return;
    // Cleared before the starts so that later frames do not begin the routines again.
    startInFrameStep = false;
    StartRoutine("Frames");
    StartRoutine("Wait");
  }

  Routine Wait() {
    for (int i = 0; i < loops; ++i) {
      Journal().push_back(label + " before " + std::to_string(world().time().frameCount));
      co_await WaitSeconds{seconds};
      Journal().push_back(label + " after " + std::to_string(world().time().frameCount));
    }
  }
  Routine Frames() {
    Journal().push_back(label + " frame " + std::to_string(world().time().frameCount));
    co_await WaitFrame{};
    Journal().push_back(label + " frame " + std::to_string(world().time().frameCount));
  }
  Routine Real() {
    co_await WaitRealSeconds{seconds};
    Journal().push_back(label + " real " + std::to_string(world().time().frameCount));
  }
  Routine UsesTarget() {
    co_await WaitFrame{};
    target->SetName("x");  // throws when none: this run ends here
    Journal().push_back(label + " unreachable");
  }
  Routine StopsItself() {
    Journal().push_back(label + " stopping");
    StopAllRoutines();
    // Stopping does not unwind the running code: this line is still reached, and the run ends at
    // the wait that follows.
    Journal().push_back(label + " goes on to its next wait");
    co_await WaitFrame{};
    Journal().push_back(label + " unreachable");
  }
};
KALE_COMPONENT(Timed)
    .routine("Wait", &Timed::Wait)
    .routine("Frames", &Timed::Frames)
    .routine("Real", &Timed::Real)
    .routine("UsesTarget", &Timed::UsesTarget)
    .routine("StopsItself", &Timed::StopsItself);

class RoutineTest : public ::testing::Test {
 protected:
  // The journal outlives a single test, so it is emptied first. The tick makes the current frame
  // 1, the number the tests expect in entries written before they tick again.
  void SetUp() override {
    Journal().clear();
    world.Tick(0.1);  // frame 1
  }
  Timed& Make(const std::string& label, float seconds = 0) {
    Timed& t = world.CreateObject(label).AddComponent<Timed>();
    t.label = label;
    t.seconds = seconds;
    return t;
  }
  World world;
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
  Make("a", 1).StartRoutine("Wait");
  // No tick lies between the start and this check, so the entry must have been written during the
  // call itself.
  EXPECT_EQ(Journal(), std::vector<std::string>{"a before 1"});
}

// Routines resume after the frame steps: a wait begun inside a frame step must still wait for
// the next frame, not be met by the resumption pass of the frame it began in.
TEST_F(RoutineTest, AWaitBegunInAFrameStepResumesInTheNextFrame) {
  Make("s").startInFrameStep = true;
  world.Tick(0.1);  // frame 2: the frame step starts both, and both begin to wait
  EXPECT_EQ(Journal(), (std::vector<std::string>{"s frame 2", "s before 2"}));
  world.Tick(0.1);
  // Both waits, the frame wait and the wait of zero seconds, are met exactly one frame after they
  // began, in the order they were started.
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"s frame 2", "s before 2", "s frame 3", "s after 3"}));
}

TEST_F(RoutineTest, WaitOfZeroAndFrameWaitResumeInTheNextFrame) {
  Make("zero", 0).StartRoutine("Wait");
  Make("frame").StartRoutine("Frames");
  world.Tick(0.1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"zero before 1", "frame frame 1", "zero after 2",
                                                 "frame frame 2"}));
}

struct WaitCase {
  float seconds;
  double frameLength;
  uint64_t resumesInFrame;  // frames counted from 1; the wait begins in frame 1
};

// The test framework finds this function by its name and uses it to print the parameter when a
// case fails.
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.seconds << " s in frames of " << c.frameLength << " s";
}

class WaitSecondsTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitSecondsTest, ResumesInTheFirstFrameWhoseElapsedTimeReachesTheWait) {
  World world;
  Journal().clear();
  // Frame 1 passes before the wait begins, so its length does not count towards the wait.
  world.Tick(GetParam().frameLength);
  Timed& t = world.CreateObject("t").AddComponent<Timed>();
  t.seconds = GetParam().seconds;
  t.StartRoutine("Wait");
  // The bound ends the test if the routine never resumes; it lies well above the longest case,
  // frame 181.
  for (int i = 0; i < 400 && Journal().size() < 2; ++i)
    world.Tick(GetParam().frameLength);
  ASSERT_EQ(Journal().size(), 2u);
  EXPECT_EQ(Journal()[1], "t after " + std::to_string(GetParam().resumesInFrame));
}

// A wait of 1 s in frames of 0.3 s has 0.9 s behind it in frame 4 and 1.2 s in frame 5, so it
// resumes in 5. Adding 1/60 up 180 times need not give exactly 3 in floating point, yet the first
// case demands frame 181 and not one later.
INSTANTIATE_TEST_SUITE_P(Waits, WaitSecondsTest,
                         ::testing::Values(WaitCase{3, 1.0 / 60, 181},  // exactly 180 frames on
                                           WaitCase{1, 0.3, 5},         // 1.2 s elapsed
                                           WaitCase{0.5, 0.25, 3},      // exactly on a frame
                                           WaitCase{0.01, 1.0 / 30, 2}),
                         [](const auto& info) {
                           // Test names within a suite must be unique, so a new case needs a
                           // resume frame that no other case has.
                           return "ResumesInFrame" + std::to_string(info.param.resumesInFrame);
                         });

TEST_F(RoutineTest, RealTimeWaitFollowsUnscaledFrameLengths) {
  Timed& t = Make("r", 1.0f);
  t.StartRoutine("Real");
  world.Tick(0.6);  // game time is capped at 0.333 s, real time is not
  EXPECT_TRUE(Journal().empty());
  // Real time is now 1.2 s and passes the wait of 1 s in frame 3. Capped game time would be about
  // 0.67 s and would not.
  world.Tick(0.6);
  EXPECT_EQ(Journal(), std::vector<std::string>{"r real 3"});
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyBeganWaiting) {
  Timed& a = Make("a", 0);
  a.loops = 3;
  Timed& b = Make("b", 0);
  b.loops = 3;
  a.StartRoutine("Wait");
  b.StartRoutine("Wait");
  world.Tick(0.1);
  world.Tick(0.1);
  // Each routine begins its next wait while it is being resumed, a before b, so the order carries
  // over from frame to frame. A wait begun during this pass is left for the next frame.
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "a before 1", "b before 1", "a after 2", "a before 2", "b after 2",
                           "b before 2", "a after 3", "a before 3", "b after 3", "b before 3"}));
}

TEST_F(RoutineTest, SeveralRunsOfOneRoutineKeepTheirOwnLocals) {
  Timed& t = Make("t", 0.25f);
  t.loops = 2;
  t.StartRoutine("Wait");
  world.Tick(0.1);
  // The second run starts one frame after the first, so the two are at different points of the
  // same loop from here on.
  t.StartRoutine("Wait");
  EXPECT_EQ(t.runningRoutines(), 2);
  for (int i = 0; i < 10; ++i)
    world.Tick(0.1);
  EXPECT_EQ(t.runningRoutines(), 0);
  // Two runs of two loops give four "after" entries. A loop counter shared between the runs would
  // give fewer.
  EXPECT_EQ(std::count_if(Journal().begin(), Journal().end(),
                          [](const std::string& s) { return s.find("after") != s.npos; }),
            4);
}

TEST_F(RoutineTest, StopAllEndsEveryRunAndARunThatStopsItselfEndsAtItsNextWait) {
  Timed& t = Make("t", 0.1f);
  t.loops = 5;
  t.StartRoutine("Wait");
  t.StartRoutine("Wait");
  // Both runs have already written their first entry inside the start call; after this they must
  // write nothing more.
  t.StopAllRoutines();
  EXPECT_EQ(t.runningRoutines(), 0);
  Timed& s = Make("s");
  s.StartRoutine("StopsItself");
  for (int i = 0; i < 5; ++i)
    world.Tick(0.1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"t before 1", "t before 1", "s stopping",
                                                 "s goes on to its next wait"}));
  // The world keeps its own count of waiting runs, and stopped ones must not linger in it.
  EXPECT_EQ(world.waitingRoutines(), 0);
}

TEST_F(RoutineTest, RoutinesEndWithTheirObjectAndWhenItIsSwitchedOff) {
  Timed& destroyed = Make("destroyed", 0.1f);
  destroyed.loops = 10;
  destroyed.StartRoutine("Wait");
  Timed& off = Make("off", 0.1f);
  off.loops = 10;
  off.StartRoutine("Wait");
  world.Destroy(destroyed.gameObject().ref());
  off.gameObject().SetActive(false);
  for (int i = 0; i < 5; ++i)
    world.Tick(0.1);
  // Switching the object on again must not revive the run that ended when it was switched off.
  off.gameObject().SetActive(true);
  world.Tick(0.1);
  // The destroyed object lives to the end of frame 2, so its run resumes once more there.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"destroyed before 1", "off before 1",
                                                 "destroyed after 2", "destroyed before 2"}));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectOrAnUnknownNameIsRefused) {
  LogCapture log;
  Timed& t = Make("t");
  t.gameObject().SetActive(false);
  t.StartRoutine("Wait");
  // Active again, so the next refusal can come only from the unknown name.
  t.gameObject().SetActive(true);
  t.StartRoutine("NoSuchRoutine");
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(log.Contains("is inactive"));
  EXPECT_TRUE(log.Contains("no routine \"NoSuchRoutine\""));
}

TEST_F(RoutineTest, MissingReferenceEndsOnlyThatRun) {
  LogCapture log;
  Timed& t = Make("t", 0);
  // Begins its wait before the other routine does, so its failure comes first in the resumption
  // pass and would show if it cut the pass short.
  t.StartRoutine("UsesTarget");
  t.loops = 2;
  t.StartRoutine("Wait");
  for (int i = 0; i < 4; ++i)
    world.Tick(0.1);
  EXPECT_EQ(t.runningRoutines(), 0);
  EXPECT_EQ(log.Count("Timed routine UsesTarget"), 1);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "t unreachable"), 0);
  // The second run finishes both loops: it starts in frame 1 and resumes in frames 2 and 3.
  EXPECT_EQ(Journal().back(), "t after 3");
}

}  // namespace
}  // namespace kale
