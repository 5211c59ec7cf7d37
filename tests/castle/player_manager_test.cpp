// The player's reduced character: its set-up, and walk or idle from the motion of its body.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "castle/player_manager.h"
#include "engine/animation/animator.h"
#include "engine/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/weapon_trail.h"
#include "engine/physics/rigid_body.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

// A character as a level author sets it up (authored as green, to show the set-up makes it the
// player's), beside a match controller and two towers with their walk-to points.
constexpr const char* kScene = R"({"objects": [{"name": "Field", "children": [
  {"name": "Match", "components": [{"type": "MyGameManager"}]},
  {"id": "t0", "name": "Tower0"}, {"id": "t1", "name": "Tower1"},
  {"id": "s0", "name": "Spot0"}, {"id": "s1", "name": "Spot1"},
  {"id": "p", "name": "Player", "components": [
    {"type": "PlayerManager", "midMan": "Green", "SimpleTrail": "@p/Axe",
     "collectibleTowers": ["@s0", "@s1"], "collectibleTowersTransform": ["@t0", "@t1"]},
    {"type": "RigidBody", "useGravity": false},
    {"type": "Animator", "controller": "animators/builder"},
    {"type": "NavAgent"}],
   "children": [{"name": "Axe", "components": [{"type": "WeaponTrail"}]}]}
]}]})";

class Character {
 public:
  Character() {
    auto loaded = world.content().LoadText(kScene, "player.json");
    if (!loaded.value) ADD_FAILURE() << loaded.error;
    world.Copy(loaded.value);
    object = world.FindByName("Player");
    pm = object->GetComponent<PlayerManager>();
    body = object->GetComponent<RigidBody>();
    animator = object->GetComponent<Animator>();
  }
  // The three bools a frame step may switch.
  std::array<bool, 3> Pose() {
    return {animator->GetBool("walk"), animator->GetBool("idle"), animator->GetBool("chop")};
  }
  void SetPose(std::array<bool, 3> p) {
    animator->SetBool("walk", p[0]);
    animator->SetBool("idle", p[1]);
    animator->SetBool("chop", p[2]);
  }

  LogCapture log;
  World world;
  GameObject* object = nullptr;
  PlayerManager* pm = nullptr;
  RigidBody* body = nullptr;
  Animator* animator = nullptr;
};

TEST(PlayerManager, SetUpTakesItsPartsMakesItThePlayersAndSwitchesTheAgentOff) {
  Character c;
  PlayerManager& pm = *c.pm;
  EXPECT_EQ(pm.animator.TryGet(), c.animator);
  EXPECT_EQ(pm.rigid.TryGet(), c.body);
  EXPECT_EQ(pm.gameManager.TryGet(), c.world.FindObjectOfType<MyGameManager>());
  EXPECT_NE(pm.gameManager.TryGet(), nullptr);
  EXPECT_EQ(pm.midMan, MidMan::Player);
  EXPECT_TRUE(c.world.FindByName("Axe")->GetComponent<WeaponTrail>()->isInitialized());
  NavAgent* agent = c.object->GetComponent<NavAgent>();
  EXPECT_EQ(pm.navMeshAgent.TryGet(), agent);
  EXPECT_FALSE(agent->enabled());
  EXPECT_EQ(pm.numOfSpawnPoints, 1);
  // The copies keep the authored order, pair by pair.
  ASSERT_EQ(pm.collectibleTowers_base.size(), 2u);
  ASSERT_EQ(pm.collectibleTowersTransform_base.size(), 2u);
  EXPECT_EQ(pm.collectibleTowers_base[0]->name(), "Spot0");
  EXPECT_EQ(pm.collectibleTowers_base[1]->name(), "Spot1");
  EXPECT_EQ(pm.collectibleTowersTransform_base[0]->name(), "Tower0");
  EXPECT_EQ(pm.collectibleTowersTransform_base[1]->name(), "Tower1");
  EXPECT_EQ(pm.collectibleTowers.size(), 2u);
  for (const LogEntry& e : c.log.entries())
    EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

struct MotionCase {
  const char* rule;
  Vec3 velocity;
  bool canMove, chopping;
  std::array<bool, 3> pose;  // walk, idle, chop after the frame step
};

void PrintTo(const MotionCase& c, std::ostream* os) {
  *os << c.rule;
}

// Every case starts from a pose no rule sets (chop alone), so a pose left alone shows.
constexpr std::array<bool, 3> kUntouched = {false, false, true};
constexpr std::array<bool, 3> kWalking = {true, false, false};
constexpr std::array<bool, 3> kIdle = {false, true, false};

class PlayerMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(PlayerMotion, SwitchesWalkOrIdleFromTheBodysVelocityEveryFrame) {
  const MotionCase& m = GetParam();
  Character c;
  c.pm->canMove = m.canMove;
  c.pm->chopping = m.chopping;
  // Frames of 5 ms run no physics step, so the body keeps exactly the velocity given (the
  // physics would stop a crawl of a few micrometres a second).
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    c.SetPose(kUntouched);
    c.body->SetVelocity(m.velocity);
    c.world.Tick(0.005);
    ASSERT_EQ(c.world.time().physicsStepsThisFrame, 0);
    EXPECT_EQ(c.Pose(), m.pose);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PlayerManager, PlayerMotion,
    ::testing::Values(
        MotionCase{"movingWithoutCanMoveKeepsThePose", {2, 0, 0}, false, false, kUntouched},
        MotionCase{"movingWithCanMoveWalks", {2, 0, 0}, true, false, kWalking},
        MotionCase{"movingWalksAlsoWhileChopping", {0, -1, -2}, true, true, kWalking},
        MotionCase{"restIdles", {0, 0, 0}, false, false, kIdle},
        MotionCase{"restIdlesAlsoWithCanMove", {0, 0, 0}, true, false, kIdle},
        MotionCase{"restWhileChoppingKeepsThePose", {0, 0, 0}, true, true, kUntouched},
        MotionCase{"aDriftBelowTenMicrometresASecondIsRest", {0.000009f, 0, 0}, true, false, kIdle},
        MotionCase{"aDriftJustAboveIsMotion", {0, 0, 0.000011f}, true, false, kWalking}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(PlayerManager, ABodyPushedThroughThePhysicsWalksAndIdlesOnceItStops) {
  Character c;
  c.pm->canMove = true;
  test::TickFrames(c.world, 2);
  EXPECT_EQ(c.Pose(), kIdle);
  c.body->SetVelocity({3, 0, 0});
  test::TickFrames(c.world, 10);
  EXPECT_GT(c.object->node().position().x, 0.3f);
  EXPECT_EQ(c.Pose(), kWalking);
  c.body->SetVelocity({0, 0, 0});
  test::TickFrames(c.world, 1);
  EXPECT_EQ(c.Pose(), kIdle);
}

}  // namespace
}  // namespace kale
