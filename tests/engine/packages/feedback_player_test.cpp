// The feedback player's scale punch and its completion call.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/packages/feedback_player.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale::test {
namespace {

// Stand-ins for the builder's completion receiver and for another component that happens to
// register an operation of the same name.
class PackTestReceiver : public Component {
 public:
  int calls = 0;
  void DisableTowerBricks() { ++calls; }
};
class PackTestBystander : public Component {
 public:
  int calls = 0;
  void DisableTowerBricks() { ++calls; }
};
// Both components register the same operation name, so a bare name matches either one, and only
// the type prefix before the dot tells them apart.
KALE_COMPONENT(PackTestReceiver)
    .operation("DisableTowerBricks", &PackTestReceiver::DisableTowerBricks);
KALE_COMPONENT(PackTestBystander)
    .operation("DisableTowerBricks", &PackTestBystander::DisableTowerBricks);

// A builder whose chop feedback punches a tower and then calls the builder back.
std::string BuilderScene(const std::string& completeOperation) {
  // The raw string is cut in two so the operation name can be spliced in. The tower's scale
  // differs on each axis, so a punch that set an absolute scale instead of multiplying the resting
  // one would show.
  return R"({"objects": [{"id": "builder", "name": "Builder",
    "components": [{"type": "PackTestReceiver"}, {"type": "PackTestBystander"}],
    "children": [
      {"id": "tower", "name": "Tower", "scale": [2, 1, 0.5]},
      {"name": "ChopFeedBack", "components": [{"type": "FeedbackPlayer",
        "scaleTarget": "@tower", "completeTarget": "@builder",
        "completeOperation": ")" +
         completeOperation + R"(", "duration": 0.2, "amount": 1.5}]}]}]})";
}

class FeedbackTest : public ::testing::Test {
 protected:
  // Returns the copied root, the builder itself, so tests reach the player through its children
  // and the receivers directly on it.
  GameObject& Load(const std::string& completeOperation) {
    auto loaded = world.content().LoadText(BuilderScene(completeOperation), "builder.json");
    EXPECT_TRUE(loaded.value) << loaded.error;
    return *world.Copy(loaded.value);
  }
  World world;
};

TEST_F(FeedbackTest, PunchesTheTargetUpAndBackThenCompletes) {
  GameObject& builder = Load("PackTestReceiver.DisableTowerBricks");
  auto* player = builder.GetComponentInChildren<FeedbackPlayer>();
  auto* receiver = builder.GetComponent<PackTestReceiver>();
  Node& tower = world.FindByName("Tower")->node();
  const Vec3 rest{2, 1, 0.5f};

  player->Play();
  float peak = 1;
  for (int i = 0; i < 9; ++i) {  // 0.18 s: still playing
    world.Tick(0.02);
    // Dividing by the resting scale gives the punch factor: an x of 3 over a rest of 2 is 1.5, the
    // authored amount.
    float factor = tower.localScale().x / rest.x;
    EXPECT_GE(factor, 1);
    EXPECT_LE(factor, 1.5f + 1e-5f);
    EXPECT_NEAR(tower.localScale().z / rest.z, factor, 1e-5f);  // uniform on every axis
    peak = std::max(peak, factor);
  }
  // The scale is sampled only once per tick, so the highest sample may fall a little short of 1.5.
  EXPECT_GT(peak, 1.45f);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(receiver->calls, 0);

  // The tenth tick brings the total to 0.2 s, the whole duration.
  world.Tick(0.02);
  EXPECT_FALSE(player->isPlaying());
  // Compared exactly: the end must put back the resting scale itself, not a value close to it.
  EXPECT_EQ(tower.localScale(), rest);
  EXPECT_EQ(receiver->calls, 1);
  // Another 0.4 s, twice the duration, to show that the completion does not repeat.
  for (int i = 0; i < 20; ++i)
    world.Tick(0.02);
  EXPECT_EQ(receiver->calls, 1);
}

TEST_F(FeedbackTest, CompletionReachesTheComponentsThatRegisterTheOperation) {
  struct Case {
    const char* operation;
    int receiverCalls;
    int bystanderCalls;
  };
  // A bare name calls both components and a prefixed one only its own type. An unknown type or an
  // unregistered operation calls neither.
  const Case cases[] = {
      {"DisableTowerBricks", 1, 1},
      {"PackTestReceiver.DisableTowerBricks", 1, 0},
      {"Unknown.DisableTowerBricks", 0, 0},
      {"ChopTower", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    LogCapture log;
    GameObject& builder = Load(c.operation);
    auto* player = builder.GetComponentInChildren<FeedbackPlayer>();
    player->Play();
    for (int i = 0; i < 15; ++i)
      world.Tick(0.02);
    EXPECT_EQ(builder.GetComponent<PackTestReceiver>()->calls, c.receiverCalls);
    EXPECT_EQ(builder.GetComponent<PackTestBystander>()->calls, c.bystanderCalls);
    // One log line is expected exactly when nobody was called; with calls of 1 and 0 the sum is 1,
    // so none.
    EXPECT_EQ(log.Count("registers"), c.receiverCalls + c.bystanderCalls == 0 ? 1 : 0);
    // The cases share one world, so each builder is destroyed before the next is loaded. The tick
    // advances no time.
    world.Destroy(builder.ref());
    world.Tick(0);
  }
}

TEST_F(FeedbackTest, PlayingAgainCompletesTheRunningPlayFirst) {
  GameObject& builder = Load("PackTestReceiver.DisableTowerBricks");
  auto* player = builder.GetComponentInChildren<FeedbackPlayer>();
  auto* receiver = builder.GetComponent<PackTestReceiver>();
  Node& first = world.FindByName("Tower")->node();
  GameObject& second = world.CreateObject("Second Tower");

  player->Play();
  for (int i = 0; i < 5; ++i)
    world.Tick(0.02);
  // Retargeted 0.1 s into the play: the next Play must still restore the first tower, though the
  // player now points at the second.
  player->SetScaleTarget(second.ref());
  player->Play();
  EXPECT_EQ(first.localScale(), Vec3(2, 1, 0.5f));  // back at rest at once
  EXPECT_EQ(receiver->calls, 1);
  // Half the duration, where the punch is near its peak. The second tower rests at scale one, so
  // its x is the factor itself.
  world.Tick(0.1);
  EXPECT_GT(second.node().localScale().x, 1.4f);
  EXPECT_EQ(first.localScale(), Vec3(2, 1, 0.5f));
  for (int i = 0; i < 6; ++i)
    world.Tick(0.02);
  EXPECT_EQ(second.node().localScale(), Vec3::One());
  // One call from the play cut short and one from the play that ran to its end.
  EXPECT_EQ(receiver->calls, 2);
}

TEST_F(FeedbackTest, MissingReferencesEndOnlyTheCompletion) {
  GameObject& builder = Load("DisableTowerBricks");
  auto* player = builder.GetComponentInChildren<FeedbackPlayer>();
  player->completeTarget = ObjectRef();
  LogCapture log;
  player->Play();
  world.Destroy(world.FindByName("Tower")->ref());  // the punched tower goes mid-play
  for (int i = 0; i < 15; ++i)
    world.Tick(0.02);
  EXPECT_FALSE(player->isPlaying());
  player->Play();
  player->Play();  // the running play completes here, inside the caller's call: it must not throw
  for (int i = 0; i < 15; ++i)
    world.Tick(0.02);
  // Three plays complete here: the first by time, the second cut off by the third, and the third
  // by time. Together they log a single line.
  EXPECT_EQ(log.Count("FeedbackPlayer completion"), 1);  // one line for the place
  EXPECT_EQ(builder.GetComponent<PackTestReceiver>()->calls, 0);
}

}  // namespace
}  // namespace kale::test
