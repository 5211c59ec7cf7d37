// The animator's state machine, clip events and poses, on a real world.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animation_world.h"
#include "engine/animation/animator.h"
#include "engine/log.h"
#include "tests/engine/animation/anim_fixture.h"

namespace kale::test {
namespace {

// Each test gets its own folder and world. Members are built in declared order and destroyed in
// reverse, so the folder exists before the world takes its path and outlives the world.
class AnimatorTest : public ::testing::Test {
 protected:
  ScratchContent content;
  World world{WorldConfig{content.root(), {}, 1}};
};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The event sits in the middle of the loop, so hits fall due at 0.05 s, 0.15 s, 0.25 s and so on,
// and a frame can cross none, one or several of them.
constexpr const char* kLoopingHit = R"({
  "layers": [{"states": [{"name": "attack", "clip": {"length": 0.1, "loop": true,
    "events": [{"time": 0.05, "operation": "Hit"}]}}]}]})";

TEST_F(AnimatorTest, LoopingClipFiresItsEventOncePerLoopWhateverTheFrameLength) {
  content.Write("animators/loop", kLoopingHit);
  struct Case {
    const char* name;
    double frame;
    int frames;          // about 2 s in all: 20 loops of 0.1 s
    int firstFrameHits;  // a long frame crosses several loops
  };
  // The frames add up to 2.0, 2.0 and 1.998 s, all past the twentieth event at 1.95 s. A first
  // frame of 0.25 s takes the events at 0.05 and 0.15 s, and the one at 0.25 s itself is expected
  // in the next frame. A first frame of 0.333 s takes all three.
  const Case cases[] = {
      {"60 fps", 1.0 / 60, 120, 0},
      {"quarter-second frames", 0.25, 8, 2},
      {"longest frames", 0.333, 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator& a = MakeAnimated(world, c.name, "animators/loop");
    auto& counter = a.gameObject().AddComponent<AnimTestCounter>();
    world.Tick(c.frame);
    EXPECT_EQ(counter.hits, c.firstFrameHits);
    // One frame has already run, hence one fewer here. The total must come to 20 whichever way the
    // time was cut, so no loop may be skipped or counted twice.
    RunFrames(world, c.frames - 1, c.frame);
    EXPECT_EQ(counter.hits, 20);
    // All cases share one world, so the object goes before the next case starts. The tick of zero
    // seconds runs a frame without moving any clip on.
    world.Destroy(a.gameObject().ref());
    world.Tick(0);
  }
}

// The trigger is set in a state that has no transition for it, then followed until the idle state
// takes it. GetBool reads a trigger as true while it is still waiting.
TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionConsumesIt) {
  content.Write("animators/walker", R"({
    "bools": {"walk": false}, "triggers": ["v"],
    "layers": [{"default": "idle",
      "states": [{"name": "idle"}, {"name": "walk"}, {"name": "victory"}],
      "transitions": [{"from": "idle", "to": "walk", "when": ["walk"]},
                      {"from": "walk", "to": "idle", "when": ["!walk"]},
                      {"from": "idle", "to": "victory", "when": ["v"]}]}]})");
  Animator& a = MakeAnimated(world, "Builder", "animators/walker");
  // A state change happens inside Tick, not inside SetBool, so a frame has to run before the state
  // is checked.
  a.SetBool("walk", true);
  world.Tick(0.1);
  ASSERT_EQ(a.CurrentStateName(), "walk");

  a.SetTrigger("v");  // walking has no use for it: it waits
  RunFrames(world, 5, 0.1);
  EXPECT_EQ(a.CurrentStateName(), "walk");
  EXPECT_TRUE(a.GetBool("v"));

  a.SetBool("walk", false);
  // After this frame the trigger's own transition is open as well, but only one step is taken per
  // tick. Moving straight on to "victory" would hide the idle state from the next check.
  world.Tick(0.1);  // one transition per frame: back to idle first
  EXPECT_EQ(a.CurrentStateName(), "idle");
  EXPECT_TRUE(a.GetBool("v"));
  world.Tick(0.1);
  EXPECT_EQ(a.CurrentStateName(), "victory");
  EXPECT_FALSE(a.GetBool("v"));

  // Nothing leads out of "victory", so no transition can use up the trigger from here on.
  // Resetting one that is not set must do no harm, and resetting one set in the same frame must
  // leave nothing for the tick to see.
  a.ResetTrigger("v");
  a.SetTrigger("v");
  a.ResetTrigger("v");
  world.Tick(0.1);
  EXPECT_FALSE(a.GetBool("v"));
}

// Both transitions start from "any", which includes their own target state. Only the one marked
// "toSelf" may enter the state that is already playing.
TEST_F(AnimatorTest, AnyStateTransitionRestartsItsTargetOnlyWhenAuthoredTo) {
  content.Write("animators/chopper", R"({
    "bools": {"chop": false}, "triggers": ["pop"],
    "layers": [{"default": "idle",
      "states": [{"name": "idle"},
                 {"name": "chop", "clip": {"length": 1, "loop": true}},
                 {"name": "pop", "clip": {"length": 1}}],
      "transitions": [{"from": "any", "to": "chop", "when": ["chop"]},
                      {"from": "any", "to": "pop", "when": ["pop"], "toSelf": true}]}]})");
  Animator& a = MakeAnimated(world, "Builder", "animators/chopper");
  a.SetBool("chop", true);
  RunFrames(world, 5, 0.1);
  EXPECT_EQ(a.CurrentStateName(), "chop");
  // The frame that enters a state also advances its clip, so five frames give 0.5 s. A restart on
  // each frame would leave the time at 0.1 s.
  EXPECT_NEAR(a.ClipTime(), 0.5f, 1e-4f);  // held true all along, yet not restarted

  // The bool has to go first: left true, its "any" transition would pull the animator out of "pop"
  // and back to "chop".
  a.SetBool("chop", false);
  a.SetTrigger("pop");
  RunFrames(world, 3, 0.1);
  EXPECT_EQ(a.CurrentStateName(), "pop");
  EXPECT_NEAR(a.ClipTime(), 0.3f, 1e-4f);

  a.SetTrigger("pop");  // authored to re-enter itself: each trigger restarts it once
  world.Tick(0.1);
  // Without the restart the clip would stand at 0.4 s. The new trigger sends it back to 0, and the
  // same frame adds 0.1 s.
  EXPECT_NEAR(a.ClipTime(), 0.1f, 1e-4f);
  RunFrames(world, 2, 0.1);
  // The trigger was used up by the restart, so these two frames run on from 0.1 s.
  EXPECT_NEAR(a.ClipTime(), 0.3f, 1e-4f);
}

// Leaving "fall" takes two things: the clip must have played through once (exitTime 1) and "fall"
// must be false. The GetUp event at the clip's very end clears the bool, so the state depends on
// its own last event to get out. "pop" has no condition and leaves on time alone, with its last
// key at 1.2 so that a scale left behind would show.
constexpr const char* kOnceStates = R"({
  "bools": {"fall": false}, "triggers": ["scale"],
  "layers": [{"default": "idle",
    "states": [{"name": "idle"},
               {"name": "fall", "clip": {"length": 0.5,
                 "events": [{"time": 0.5, "operation": "GetUp"}]}},
               {"name": "pop", "clip": {"length": 0.25, "tracks": [{"property": "scale",
                 "keys": [[0, [1, 1, 1]], [0.125, [1.5, 1.5, 1.5]], [0.25, [1.2, 1.2, 1.2]]]}]}}],
    "transitions": [{"from": "idle", "to": "fall", "when": ["fall"]},
                    {"from": "fall", "to": "idle", "when": ["!fall"], "exitTime": 1},
                    {"from": "idle", "to": "pop", "when": ["scale"]},
                    {"from": "pop", "to": "idle", "exitTime": 1}]}]})";

// A controller of `count` bools p0, p1, ...: idle goes to walk when p<k> is set, and walk back
// to idle once p<k> is clear and half of walk's 1 s clip has played.
std::string ManyBools(int count, int k) {
  std::string bools;
  for (int i = 0; i < count; ++i)
    bools += (i ? ", \"p" : "\"p") + std::to_string(i) + "\": false";
  std::string p = "p" + std::to_string(k);
  return R"({"bools": {)" + bools + R"(}, "layers": [{"default": "idle",
    "states": [{"name": "idle"}, {"name": "walk", "clip": {"length": 1, "loop": true}}],
    "transitions": [{"from": "idle", "to": "walk", "when": [")" +
         p + R"("]},
                    {"from": "walk", "to": "idle", "when": ["!)" +
         p + R"("], "exitTime": 0.5}]}]})";
}

TEST_F(AnimatorTest, StateLeavesOnTheFrameItsParametersAndExitTimeAllowWhateverFramesCameBefore) {
  struct Case {
    int count;  // parameters declared
    int k;      // the one the transitions read
  };
  const Case cases[] = {{64, 0}, {64, 63}, {70, 64}, {70, 69}};
  for (const Case& c : cases) {
    SCOPED_TRACE("p" + std::to_string(c.k) + " of " + std::to_string(c.count));
    std::string name = "animators/many" + std::to_string(c.count) + "_" + std::to_string(c.k);
    content.Write(name, ManyBools(c.count, c.k));
    Animator& a = MakeAnimated(world, name, name);
    std::string p = "p" + std::to_string(c.k);
    std::string other = "p" + std::to_string(c.k == 0 ? 1 : 0);
    RunFrames(world, 3, 0.125);
    a.SetBool(other, true);  // read by neither transition
    RunFrames(world, 3, 0.125);
    EXPECT_EQ(a.CurrentStateName(), "idle");

    a.SetBool(p, true);
    a.SetBool(p, false);  // back as it was before the frame: nothing to take
    world.Tick(0.125);
    EXPECT_EQ(a.CurrentStateName(), "idle");
    a.SetBool(p, true);
    world.Tick(0.125);
    ASSERT_EQ(a.CurrentStateName(), "walk");

    // Held past the exit time, then cleared: left on the next frame.
    RunFrames(world, 6, 0.125);
    EXPECT_EQ(a.CurrentStateName(), "walk");
    a.SetBool(p, false);
    world.Tick(0.125);
    EXPECT_EQ(a.CurrentStateName(), "idle");

    // Cleared at once: left on the first frame that begins past the exit time.
    a.SetBool(p, true);
    world.Tick(0.125);
    ASSERT_EQ(a.CurrentStateName(), "walk");
    a.SetBool(p, false);
    RunFrames(world, 3, 0.125);
    EXPECT_EQ(a.CurrentStateName(), "walk");
    EXPECT_NEAR(a.NormalizedTime(), 0.5f, 1e-6f);
    world.Tick(0.125);
    EXPECT_EQ(a.CurrentStateName(), "idle");
    world.Destroy(a.gameObject().ref());
    world.Tick(0);
  }
}

TEST_F(AnimatorTest, LoopEventsFireOnceEachLoopAndAgainFromARestart) {
  content.Write("animators/loops", R"({"triggers": ["again"],
    "layers": [{"states": [{"name": "attack", "clip": {"length": 0.5, "loop": true,
      "events": [{"time": 0, "operation": "ChopTower"}, {"time": 0.375, "operation": "Hit"}]}}],
      "transitions": [{"from": "any", "to": "attack", "when": ["again"], "toSelf": true}]}]})");
  Animator& a = MakeAnimated(world, "Soldier", "animators/loops");
  auto& counter = a.gameObject().AddComponent<AnimTestCounter>();
  RunFrames(world, 16, 0.125);  // 2 s: four loops, each its start and its blow
  EXPECT_EQ(counter.chops, 4);
  EXPECT_EQ(counter.hits, 4);

  a.SetTrigger("again");  // the clip starts over: its first event is due at once
  world.Tick(0.125);
  EXPECT_EQ(counter.chops, 5);
  EXPECT_EQ(counter.hits, 4);
  RunFrames(world, 3, 0.125);
  EXPECT_EQ(counter.chops, 5);
  EXPECT_EQ(counter.hits, 5);
  world.Tick(0.125);
  EXPECT_EQ(counter.chops, 6);

  world.Tick(0.125);
  a.SetTrigger("again");  // mid-loop
  world.Tick(0.125);
  EXPECT_EQ(counter.chops, 7);
  EXPECT_EQ(counter.hits, 5);
}

TEST_F(AnimatorTest, StatePlayedOnceGoesBackAfterItsExitTime) {
  content.Write("animators/once", kOnceStates);
  Animator& a = MakeAnimated(world, "Builder", "animators/once");
  auto& counter = a.gameObject().AddComponent<AnimTestCounter>();

  a.SetBool("fall", true);
  RunFrames(world, 3, 0.1);
  // Only 0.3 s of the 0.5 s clip have run, so neither the event nor the exit may have come yet.
  EXPECT_EQ(a.CurrentStateName(), "fall");
  EXPECT_EQ(counter.getUps, 0);
  RunFrames(world, 7, 0.1);  // the end event lets the builder up; then the exit
  EXPECT_EQ(a.CurrentStateName(), "idle");
  EXPECT_EQ(counter.getUps, 1);

  a.SetTrigger("scale");
  world.Tick(0.1);
  EXPECT_EQ(a.CurrentStateName(), "pop");
  // At 0.1 s the scale is on its way from 1 to 1.5, which it reaches at 0.125 s; a straight line
  // gives 1.4. The loose bound only asks that the track is at work.
  EXPECT_GT(a.gameObject().node().localScale().x, 1.1f);
  // This makes 0.4 s in all, past the 0.25 s clip, so the exit must have been taken.
  RunFrames(world, 3, 0.1);
  EXPECT_EQ(a.CurrentStateName(), "idle");
  // Back at rest, not at the clip's last key.
  EXPECT_EQ(a.gameObject().node().localScale(), Vec3::One());

  // Two more seconds in idle would bring out an event still firing from the fall that is over.
  RunFrames(world, 20, 0.1);
  EXPECT_EQ(counter.getUps, 1);  // a clip that plays once never fires again
}

// One animator drives two layers that pose different children. Each layer has to keep its own
// state and clip time, and a change in one must not disturb the other.
TEST_F(AnimatorTest, LayersRunTheirOwnStateMachinesAtOnce) {
  content.Write("animators/layers", R"({
    "bools": {"chop": false}, "triggers": ["b1"],
    "layers": [
      {"name": "Body", "default": "idle",
       "states": [{"name": "idle"},
                  {"name": "chop", "clip": {"length": 1, "loop": true, "tracks": [
                    {"path": "Axe", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [90, 0, 0]]]}]}}],
       "transitions": [{"from": "any", "to": "chop", "when": ["chop"]}]},
      {"name": "Icons", "default": "rest",
       "states": [{"name": "rest"},
                  {"name": "pop1", "clip": {"length": 0.4, "tracks": [
                    {"path": "Icons/1", "property": "scale",
                     "keys": [[0, [1, 1, 1]], [0.2, [2, 2, 2]], [0.4, [1.5, 1.5, 1.5]]]}]}}],
       "transitions": [{"from": "any", "to": "pop1", "when": ["b1"], "toSelf": true},
                       {"from": "pop1", "to": "rest", "exitTime": 1}]}]})");
  // The tracks find their targets by path below the animator's object, so these names and their
  // nesting must match "Axe" and "Icons/1" in the controller.
  GameObject& builder = world.CreateObject("Builder");
  GameObject& axe = world.CreateObject("Axe", &builder);
  GameObject& icons = world.CreateObject("Icons", &builder);
  world.CreateObject("0", &icons);
  GameObject& icon1 = world.CreateObject("1", &icons);
  Animator& a = builder.AddComponent<Animator>();
  ASSERT_TRUE(a.SetController("animators/layers"));
  ASSERT_EQ(a.layerCount(), 2);

  a.SetBool("chop", true);
  a.SetTrigger("b1");
  RunFrames(world, 2, 0.1);
  EXPECT_EQ(a.CurrentStateName(0), "chop");
  EXPECT_EQ(a.CurrentStateName(1), "pop1");
  // The axe turns 90 degrees in 1 s, so 0.2 s gives 18. The icon stands exactly on its middle key
  // at 0.2 s, scale 2.
  EXPECT_NEAR(axe.node().localEulerAngles().x, 18, 0.01f);
  ExpectNear(icon1.node().localScale(), {2, 2, 2});

  RunFrames(world, 4, 0.1);
  EXPECT_EQ(a.CurrentStateName(0), "chop");
  EXPECT_EQ(a.CurrentStateName(1), "rest");
  // After 0.6 s in all the axe is at 0.6 * 90 = 54 degrees, so its clip ran on while the other
  // layer, done at 0.4 s, went back to rest.
  EXPECT_NEAR(axe.node().localEulerAngles().x, 54, 0.01f);
  EXPECT_EQ(icon1.node().localScale(), Vec3::One());
}

// Layers that rest in states without clips for a long time still wake on the frame their
// parameters change, and the state they wake into plays from its start; a state with a length
// but nothing else (a flash) still leaves at its exit time.
TEST_F(AnimatorTest, LayersRestingWithoutAClipWakeWhenTheirParametersChange) {
  content.Write("animators/resting", R"({
    "bools": {"up": false}, "triggers": ["b"],
    "layers": [
      {"name": "Flash", "default": "rest",
       "states": [{"name": "rest"}, {"name": "flash", "clip": {"length": 0.5}}],
       "transitions": [{"from": "any", "to": "flash", "when": ["b"], "toSelf": true},
                       {"from": "flash", "to": "rest", "exitTime": 1}]},
      {"name": "Sign", "default": "down",
       "states": [{"name": "down"}, {"name": "up"}],
       "transitions": [{"from": "down", "to": "up", "when": ["up"]},
                       {"from": "up", "to": "down", "when": ["!up"]}]}]})");
  Animator& a = MakeAnimated(world, "Resting", "animators/resting");
  RunFrames(world, 50, 0.1);
  EXPECT_EQ(a.CurrentStateName(0), "rest");
  EXPECT_EQ(a.ClipTime(0), 0);
  EXPECT_EQ(a.NormalizedTime(0), 1);

  a.SetTrigger("b");
  RunFrames(world, 1, 0.1);
  EXPECT_EQ(a.CurrentStateName(0), "flash");
  EXPECT_NEAR(a.NormalizedTime(0), 0.2f, 1e-6f);
  RunFrames(world, 5, 0.1);
  EXPECT_EQ(a.CurrentStateName(0), "rest");
  EXPECT_EQ(a.CurrentStateName(1), "down");

  a.SetBool("up", true);
  RunFrames(world, 1, 0.1);
  EXPECT_EQ(a.CurrentStateName(1), "up");
  RunFrames(world, 30, 0.1);
  a.SetBool("up", false);
  RunFrames(world, 1, 0.1);
  EXPECT_EQ(a.CurrentStateName(1), "down");
  EXPECT_EQ(a.CurrentStateName(0), "rest");

  a.SetTrigger("b");  // again after the long rest: from the start once more
  RunFrames(world, 2, 0.1);
  EXPECT_EQ(a.CurrentStateName(0), "flash");
  EXPECT_NEAR(a.NormalizedTime(0), 0.4f, 1e-6f);
}

// The soldier is moved and turned so that local and world placement differ; with it at the origin,
// a mix-up of the two would go unseen.
TEST_F(AnimatorTest, ClipPosesAChildInTheSimulation) {
  content.Write("animators/swing", R"({
    "layers": [{"states": [{"name": "swing", "clip": {"length": 1, "tracks": [
      {"path": "Body/Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 1, 2]]]},
      {"path": "Body/Arm", "property": "rotation", "keys": [[0, [0, 350, 0]], [1, [0, 10, 0]]]}]}}]}]})");
  GameObject& soldier = world.CreateObject("Soldier");
  soldier.node().SetPosition({10, 0, 0});
  soldier.node().SetEulerAngles({0, 90, 0});
  GameObject& body = world.CreateObject("Body", &soldier);
  GameObject& arm = world.CreateObject("Arm", &body);
  ASSERT_TRUE(soldier.AddComponent<Animator>().SetController("animators/swing"));

  RunFrames(world, 5, 0.1);
  // Half of the 1 s clip has run, which is halfway from (0, 0, 0) to (0, 1, 2).
  ExpectNear(arm.node().localPosition(), {0, 0.5f, 1});
  // The world placement follows: the soldier faces +x, so the arm's local +z is world +x.
  ExpectNear(arm.node().position(), {11, 0.5f, 0});
  // Rotations turn the short way round: from 350 to 10 degrees passes through 0, not 180.
  float yaw = arm.node().localEulerAngles().y;
  // An angle next to 0 may read as 0.001 or as 359.999, so the test takes the distance to 0 on
  // whichever side is nearer.
  EXPECT_NEAR(std::min(yaw, 360 - yaw), 0, 0.01f);

  RunFrames(world, 10, 0.1);  // a clip that plays once holds its last pose
  ExpectNear(arm.node().localPosition(), {0, 1, 2});
}

// The log is limited per animator and name, not per call, since components may set a parameter
// again and again.
TEST_F(AnimatorTest, UnknownParameterIsLoggedOncePerAnimatorAndName) {
  content.Write("animators/walker", R"({
    "bools": {"walk": false}, "triggers": ["v"],
    "layers": [{"states": [{"name": "idle"}]}]})");
  Animator& first = MakeAnimated(world, "First", "animators/walker");
  Animator& second = MakeAnimated(world, "Second", "animators/walker");
  LogCapture log;
  first.SetBool("walkk", true);
  first.SetBool("walkk", false);
  first.SetTrigger("walkk");
  // Two SetBool calls and one SetTrigger call share one line, so the kind of call does not matter.
  EXPECT_EQ(log.Count("\"walkk\""), 1);
  first.SetTrigger("jump");
  second.SetBool("walkk", true);
  // The second animator reports the same name for itself, which adds one line to the first one's.
  EXPECT_EQ(log.Count("\"walkk\""), 2);
  EXPECT_EQ(log.Count("\"jump\""), 1);

  first.SetTrigger("walk");  // a bool is not a trigger: ignored too
  first.SetBool("v", true);
  EXPECT_FALSE(first.GetBool("walk"));
  EXPECT_FALSE(first.GetBool("v"));
  // Three lines came from the unknown names ("walkk" twice, "jump" once) and two from these calls
  // of the wrong kind.
  EXPECT_EQ(log.Count("ignored"), 5);
}

// Names are told apart by every byte and by their length: names that share a start, differ
// only in a byte past the seventh, carry bytes above 127 (UTF-8) or an embedded NUL.
TEST_F(AnimatorTest, ParameterNamesThatDifferInAnyByteOrLengthAreDistinct) {
  const std::vector<std::string> names = {"a",
                                          "ab",
                                          "b",
                                          std::string("a\0", 2),
                                          "abcdefg",
                                          "abcdefgh",
                                          "abcdefgi",
                                          "\xc3\xa9"
                                          "a",
                                          "\xc3\xa9"
                                          "b",
                                          "a-very-long-parameter-name"};
  nlohmann::json bools = nlohmann::json::object();
  for (const std::string& n : names)
    bools[n] = false;
  nlohmann::json doc = {
      {"bools", bools}, {"triggers", {"t"}}, {"layers", {{{"states", {{{"name", "idle"}}}}}}}};
  content.Write("animators/names", doc.dump());
  Animator& animator = MakeAnimated(world, "Named", "animators/names");
  LogCapture log;
  for (const std::string& set : names) {
    animator.SetBool(set, true);
    for (const std::string& read : names)
      EXPECT_EQ(animator.GetBool(read), read == set) << "set " << set << ", read " << read;
    animator.SetBool(set, false);
  }
  EXPECT_EQ(log.Count("ignored"), 0);

  // Near misses are unknown names, each reported once, and change nothing.
  const std::vector<std::string> strangers = {"",
                                              "abc",
                                              "abcdefgj",
                                              "abcdef",
                                              std::string("a\0\0", 3),
                                              "\xc3\xa9",
                                              "a-very-long-parameter-nam"};
  for (int round = 0; round < 2; ++round)
    for (const std::string& n : strangers) {
      animator.SetBool(n, true);
      animator.SetTrigger(n);
    }
  for (const std::string& n : names)
    EXPECT_FALSE(animator.GetBool(n)) << n;
  EXPECT_EQ(log.Count("ignored"), int(strangers.size()));
}

// A controller put together in code, without the packed names, still finds its parameters.
TEST(AnimatorControllerParameters, FoundByNameWithoutThePackedNames) {
  AnimatorController c;
  for (const char* n : {"walk", "idle", "a-long-name-indeed"})
    c.parameters.push_back({n, ParameterKind::Bool, false});
  EXPECT_EQ(c.FindParameter("idle"), 1);
  EXPECT_EQ(c.FindParameter("a-long-name-indeed"), 2);
  EXPECT_EQ(c.FindParameter("wal"), -1);
}

TEST_F(AnimatorTest, ClipEventCallsTheOperationOnEveryComponentOfItsObjectThatRegistersIt) {
  content.Write("animators/loop", kLoopingHit);
  content.Write("animators/nobody", R"({
    "layers": [{"states": [{"name": "s", "clip": {"length": 0.1, "loop": true,
      "events": [{"time": 0.05, "operation": "Nobody"}]}}]}]})");
  Animator& a = MakeAnimated(world, "Soldier", "animators/loop");
  GameObject& soldier = a.gameObject();
  auto& witness = soldier.AddComponent<AnimTestWitness>();
  auto& counter = soldier.AddComponent<AnimTestCounter>();
  auto& broken = soldier.AddComponent<AnimTestWitness>();
  // The switch sits on a second component of the same type as `witness`, so the failure must be
  // held to the one component and not to its type. Its target was never set, and the throw comes
  // before the count goes up.
  broken.broken = true;  // fails in every call, which ends that call only
  GameObject& child = world.CreateObject("Weapon", &soldier);
  auto& childCounter = child.AddComponent<AnimTestCounter>();

  LogCapture log;
  RunFrames(world, 10, 0.1);
  // Ten frames of 0.1 s are ten loops with one event each, and the failing neighbour costs the
  // others none of them.
  EXPECT_EQ(witness.hits, 10);
  EXPECT_EQ(counter.hits, 10);
  EXPECT_EQ(broken.hits, 0);
  // It failed ten times but is logged once.
  EXPECT_EQ(log.Count("AnimTestWitness Hit"), 1);
  EXPECT_EQ(childCounter.hits, 0);  // only the animator's own object hears its events

  Animator& lonely = MakeAnimated(world, "Lonely", "animators/nobody");
  RunFrames(world, 5, 0.1);
  // An operation that no component registers is logged once over five loops, and the clip keeps
  // playing.
  EXPECT_EQ(log.Count("\"Nobody\""), 1);
  EXPECT_EQ(lonely.CurrentStateName(), "s");
}

TEST_F(AnimatorTest, EventThatReplacesTheControllerEndsTheStepThere) {
  // The swing's event swaps in the rest controller mid-clip: the swing's pose is not written
  // after it, and the next frame plays the rest controller from its default state.
  content.Write("animators/swing", R"({"layers": [{"states": [{"name": "swing",
    "clip": {"length": 1, "loop": true,
      "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 4, 0]]]}],
      "events": [{"time": 0.25, "operation": "Swap"}, {"time": 0.25, "operation": "Hit"}]}}]}]})");
  content.Write("animators/rest", R"({"layers": [{"states": [{"name": "rest"}]}]})");
  Animator& a = MakeAnimated(world, "Soldier", "animators/swing");
  auto& swapper = a.gameObject().AddComponent<AnimTestSwapper>();
  auto& counter = a.gameObject().AddComponent<AnimTestCounter>();
  swapper.next = "animators/rest";
  world.Tick(0.125);
  EXPECT_EQ(a.CurrentStateName(), "swing");
  EXPECT_NEAR(a.gameObject().node().localPosition().y, 0.5f, 1e-5f);
  world.Tick(0.25);
  EXPECT_EQ(swapper.swaps, 1);
  EXPECT_EQ(counter.hits, 0);  // the event after the swap belongs to a clip no longer playing
  EXPECT_EQ(a.CurrentStateName(), "rest");
  EXPECT_NEAR(a.gameObject().node().localPosition().y, 0.5f, 1e-5f);
  RunFrames(world, 4, 0.25);
  EXPECT_EQ(swapper.swaps, 1);
  EXPECT_EQ(a.CurrentStateName(), "rest");
}

// A controller the field is given starts afresh before anything reads or sets its parameters or
// states, also between two steps: its defaults, its default states, its parameters.
TEST_F(AnimatorTest, ControllerGivenToTheFieldStartsAfreshBeforeItsParametersAreUsed) {
  content.Write("animators/first", R"({"bools": {"x": false},
    "layers": [{"default": "a1", "states": [{"name": "a1"}, {"name": "a2"}],
      "transitions": [{"from": "a1", "to": "a2", "when": ["x"]}]}]})");
  content.Write("animators/second", R"({"bools": {"y": true, "x": false},
    "layers": [{"default": "b1", "states": [{"name": "b1"}, {"name": "b2"}],
      "transitions": [{"from": "b1", "to": "b2", "when": ["x", "y"]}]}]})");
  Animator& a = MakeAnimated(world, "Soldier", "animators/first");
  a.SetBool("x", true);
  world.Tick(0.1);
  ASSERT_EQ(a.CurrentStateName(), "a2");

  AnimatorControllerRef second;
  std::string error;
  ASSERT_TRUE(second.Load(world.content(), "animators/second", error)) << error;
  a.SetControllerField(second);
  EXPECT_EQ(a.CurrentStateName(), "b1");
  EXPECT_TRUE(a.GetBool("y"));
  EXPECT_FALSE(a.GetBool("x"));
  world.Tick(0.1);
  EXPECT_EQ(a.CurrentStateName(), "b1");

  a.SetBool("x", true);
  world.Tick(0.1);
  EXPECT_EQ(a.CurrentStateName(), "b2");
  // Given the controller it plays, the field starts nothing again.
  a.SetControllerField(AnimatorControllerRef(a.controllerField()));
  world.Tick(0.1);
  EXPECT_EQ(a.CurrentStateName(), "b2");
  EXPECT_TRUE(a.GetBool("x"));

  // Set straight after the field changes, the parameter is the new controller's.
  AnimatorControllerRef first;
  ASSERT_TRUE(first.Load(world.content(), "animators/first", error)) << error;
  a.SetControllerField(first);
  a.SetBool("x", true);
  world.Tick(0.1);
  EXPECT_EQ(a.CurrentStateName(), "a2");
}

TEST_F(AnimatorTest, AnimatorsSwitchedByAClipEventWaitForTheNextFrame) {
  // The switcher's event switches the second animator off and the third on, in its first frame:
  // neither plays in that frame, the third takes the second's turn from the next frame on.
  content.Write("animators/loop", kLoopingHit);
  content.Write("animators/switch", R"({"layers": [{"states": [{"name": "s",
    "clip": {"length": 0.1, "loop": true, "events": [{"time": 0.05, "operation": "Switch"}]}}]}]})");
  Animator& first = MakeAnimated(world, "Switcher", "animators/switch");
  Animator& second = MakeAnimated(world, "Second", "animators/loop");
  Animator& third = MakeAnimated(world, "Third", "animators/loop");
  third.SetEnabled(false);
  auto& switcher = first.gameObject().AddComponent<AnimTestSwitcher>();
  switcher.off = second.gameObject().ref();
  switcher.on = third.gameObject().ref();
  auto& secondHits = second.gameObject().AddComponent<AnimTestCounter>();
  auto& thirdHits = third.gameObject().AddComponent<AnimTestCounter>();

  world.Tick(0.1);
  EXPECT_EQ(secondHits.hits, 0);
  EXPECT_EQ(thirdHits.hits, 0);
  EXPECT_EQ(third.NormalizedTime(), 0);
  RunFrames(world, 3, 0.1);
  EXPECT_EQ(secondHits.hits, 0);
  EXPECT_EQ(thirdHits.hits, 3);
}

// Animators play in the order they were switched on, through any number of others switching off
// and on between frames or inside a clip event: each frame's events tell the order.
TEST_F(AnimatorTest, AnimatorsPlayInTheOrderTheyWereSwitchedOn) {
  content.Write("animators/loop", kLoopingHit);
  std::vector<std::string> log;
  std::map<std::string, Animator*> animators;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    Animator& a = MakeAnimated(world, name, "animators/loop");
    a.gameObject().AddComponent<AnimTestLogger>().log = &log;
    animators[name] = &a;
  }
  // Before each frame: "-X" switches X's animator off, "+X" on; "!X" switches X's object off,
  // "^X" on. Then the order of the frame's events.
  struct Step {
    std::vector<std::string> changes;
    std::string order;
  };
  const Step steps[] = {
      {{}, "ABCDEF"},
      {{"-B", "-D"}, "ACEF"},
      {{"+B"}, "ACEFB"},
      {{"-C"}, "AEFB"},  // C has moved up the list since it was switched on
      {{"!E", "+D", "+C"}, "AFBDC"},
      {{"^E", "-A"}, "FBDCE"},
      {{"+A", "-F", "+F"}, "BDCEAF"},
      {{"-F"}, "BDCEA"},
  };
  int frame = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("frame " + std::to_string(frame++));
    for (const std::string& change : step.changes) {
      Animator& a = *animators.at(change.substr(1));
      if (change[0] == '-' || change[0] == '+') a.SetEnabled(change[0] == '+');
      if (change[0] == '!' || change[0] == '^') a.gameObject().SetActive(change[0] == '^');
    }
    log.clear();
    world.Tick(0.1);
    std::string order;
    for (const std::string& name : log)
      order += name;
    EXPECT_EQ(order, step.order);
  }
  // Switched inside a step: the switcher, last in the list, switches off B, which has played in
  // this frame, and on F, which waits for the next frame and goes after the switcher.
  content.Write("animators/switch", R"({"layers": [{"states": [{"name": "s",
    "clip": {"length": 0.1, "loop": true, "events": [{"time": 0.05, "operation": "Switch"}]}}]}]})");
  Animator& s = MakeAnimated(world, "S", "animators/switch");
  auto& switcher = s.gameObject().AddComponent<AnimTestSwitcher>();
  switcher.off = animators.at("B")->gameObject().ref();
  switcher.on = animators.at("F")->gameObject().ref();
  s.gameObject().AddComponent<AnimTestLogger>().log = &log;
  for (const char* order : {"BDCEA", "DCEAF"}) {
    log.clear();
    world.Tick(0.1);
    std::string got;
    for (const std::string& name : log)
      got += name;
    EXPECT_EQ(got, order);
  }
  EXPECT_EQ(world.GetService<AnimationWorld>().animatorCount(), 6);
}

// The nodes a clip poses are found by their paths once and then kept: a state entered later
// poses its own nodes, a node destroyed and made again under the same path is found again, and
// what a state left is put back where it rested, whichever of its tracks posed it.
TEST_F(AnimatorTest, PosedNodesAreFoundAgainWhenTheStateOrTheNodeChanges) {
  content.Write("animators/three", R"({"bools": {"two": false},
    "layers": [{"default": "one", "states": [
      {"name": "one", "clip": {"length": 1, "loop": true, "tracks": [
        {"path": "A", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 10, 0]]]},
        {"path": "B", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 20, 0]]]},
        {"path": "C", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]]}]}},
      {"name": "two", "clip": {"length": 1, "loop": true, "tracks": [
        {"path": "C", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 30, 0]]]},
        {"path": "A", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}]}}],
    "transitions": [{"from": "one", "to": "two", "when": ["two"]},
                    {"from": "two", "to": "one", "when": ["!two"]}]}]})");
  GameObject& soldier = world.CreateObject("Soldier");
  auto child = [&](const char* name, Vec3 at) -> GameObject& {
    GameObject& o = world.CreateObject(name, &soldier);
    o.node().SetLocalPosition(at);
    return o;
  };
  GameObject* a = &child("A", {5, 0, 0});
  GameObject& b = child("B", {6, 0, 0});
  GameObject* c = &child("C", {7, 0, 0});
  Animator& animator = soldier.AddComponent<Animator>();
  ASSERT_TRUE(animator.SetController("animators/three"));

  RunFrames(world, 3, 0.1);
  float t = animator.ClipTime();
  ExpectNear(a->node().localPosition(), {0, 10 * t, 0});
  ExpectNear(b.node().localPosition(), {0, 20 * t, 0});
  ExpectNear(c->node().localScale(), Vec3::One() * (1 + 2 * t));

  // A made again (where the old one rested) and C made again: the new ones are posed.
  world.Destroy(a->ref());
  world.Destroy(c->ref());
  world.Tick(0.1);
  a = &child("A", {8, 0, 0});
  c = &child("C", {9, 0, 0});
  world.Tick(0.1);
  t = animator.ClipTime();
  ExpectNear(a->node().localPosition(), {0, 10 * t, 0});
  ExpectNear(c->node().localScale(), Vec3::One() * (1 + 2 * t));

  // The second state poses C first and A second: A's position and C's scale go back to rest,
  // as the new A and C held them when first reached, and B's to where it stood.
  animator.SetBool("two", true);
  RunFrames(world, 2, 0.1);
  ASSERT_EQ(animator.CurrentStateName(), "two");
  t = animator.ClipTime();
  ExpectNear(c->node().localPosition(), {0, 30 * t, 0});
  EXPECT_NEAR(a->node().localEulerAngles().y, 90 * t, 0.01f);
  ExpectNear(a->node().localPosition(), {8, 0, 0});
  ExpectNear(b.node().localPosition(), {6, 0, 0});
  ExpectNear(c->node().localScale(), Vec3::One());

  // Back in the first state, its nodes are posed again from where the second left them.
  animator.SetBool("two", false);
  RunFrames(world, 2, 0.1);
  ASSERT_EQ(animator.CurrentStateName(), "one");
  t = animator.ClipTime();
  ExpectNear(a->node().localPosition(), {0, 10 * t, 0});
  ExpectNear(b.node().localPosition(), {0, 20 * t, 0});
  ExpectNear(c->node().localPosition(), {9, 0, 0});
  EXPECT_NEAR(a->node().localEulerAngles().y, 0, 0.01f);
}

TEST_F(AnimatorTest, SwitchedOffAnimatorStandsStill) {
  content.Write("animators/loop", kLoopingHit);
  Animator& a = MakeAnimated(world, "Soldier", "animators/loop");
  auto& counter = a.gameObject().AddComponent<AnimTestCounter>();
  world.Tick(0.1);
  // The animator is stopped in both possible ways, first through the component and then through
  // its object, each for five frames.
  a.SetEnabled(false);
  RunFrames(world, 5, 0.1);
  a.SetEnabled(true);
  a.gameObject().SetActive(false);
  RunFrames(world, 5, 0.1);
  EXPECT_EQ(counter.hits, 1);
  // The clip stands where the single frame left it, 0.1 / 0.1 = 1, so the ten frames in between
  // added nothing.
  EXPECT_NEAR(a.NormalizedTime(), 1, 1e-4f);  // one frame's worth of a 0.1 s clip
  a.gameObject().SetActive(true);
  world.Tick(0.1);
  // One more hit, not eleven: the second spent switched off is not made up for.
  EXPECT_EQ(counter.hits, 2);
}

// A looping pose is the track sampled at the clip time, to the bit, whatever the frames: short
// ones that stay in a loop, ones that cross into the next, long ones that cross several, frames
// of no time, and restarts that begin the loops again.
TEST_F(AnimatorTest, LoopingPoseIsTheSampleAtTheClipTimeToTheBit) {
  content.Write("animators/sway", R"({"triggers": ["again"],
    "layers": [{"states": [{"name": "sway", "clip": {"length": 0.37, "loop": true, "tracks": [
      {"path": "Arm", "property": "position",
       "keys": [[0, [0, 0, 0]], [0.1, [0.3, 1.7, -2]], [0.37, [0, 0, 0]]]},
      {"path": "Arm", "property": "rotation",
       "keys": [[0, [0, 0, 0]], [0.2, [70, 20, 0]], [0.21, [70, 20.01, 0]], [0.37, [0, 0, 0]]]}]}}],
      "transitions": [{"from": "any", "to": "sway", "when": ["again"], "toSelf": true}]}]})");
  struct Frames {
    const char* name;
    int count;
    double seconds;
    bool restartHalfWay;
  };
  const Frames cases[] = {{"sixtieths", 200, 1.0 / 60, false},
                          {"quarters", 40, 0.25, false},
                          {"longerThanLoops", 12, 1.3, false},
                          {"thirdsWithRestarts", 60, 1.0 / 3, true},
                          {"noTime", 5, 0, false}};
  for (const Frames& c : cases) {
    GameObject& soldier = world.CreateObject(c.name);
    GameObject& arm = world.CreateObject("Arm", &soldier);
    Animator& a = soldier.AddComponent<Animator>();
    ASSERT_TRUE(a.SetController("animators/sway"));
    const auto& tracks = a.controller.get()->layers[0].states[0].clip.tracks;
    for (int f = 0; f < c.count; ++f) {
      if (c.restartHalfWay && f % 7 == 3) a.SetTrigger("again");
      RunFrames(world, 1, c.seconds);
      float t = a.ClipTime();
      EXPECT_TRUE(SameBits(arm.node().localPosition(), tracks[0].SampleVector(t)))
          << c.name << " frame " << f << " at " << t;
      EXPECT_TRUE(SameBits(arm.node().localRotation(), tracks[1].SampleRotation(t).Normalized()))
          << c.name << " frame " << f << " at " << t;
    }
    world.Destroy(&soldier);
  }
}

// The turn between two rotation keys is worked out once, when the track is read: sampling then
// gives the very rotation the blend worked out at the sample gives, for keys far apart, keys on
// opposite sides (the short way round) and keys so close the blend is a straight one.
TEST(RotationTrack, KeySpansWorkedOutAtReadingSampleAsAtTheSample) {
  auto controller = AnimatorController::Parse(nlohmann::json::parse(R"({
    "layers": [{"states": [{"name": "turn", "clip": {"length": 4, "tracks": [
      {"property": "rotation", "keys": [[0, [0, 0, 0]], [1, [80, 30, 10]], [2, [0, 350, 0]],
                                         [2.5, [0, 190, 0]], [3, [0, 190.001, 0]],
                                         [4, [-170, 0, 5]]]}]}}]}]})"));
  const AnimationTrack& read = controller->layers[0].states[0].clip.tracks[0];
  AnimationTrack unprepared = read;
  for (Keyframe& k : unprepared.keys)
    k.toNext = {};
  for (int i = 0; i <= 400; ++i) {
    float t = float(i) * 0.01f + (i % 3 == 0 ? 0.003f : 0.0f);
    EXPECT_TRUE(SameBits(read.SampleRotation(t), unprepared.SampleRotation(t))) << "at " << t;
  }
}

}  // namespace
}  // namespace kale::test
