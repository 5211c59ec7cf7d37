// Agents on the mesh: arriving, pending paths, stopping, placement, turning and following the
// ground's height.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/log.h"
#include "engine/registry.h"
#include "tests/engine/nav/nav_scene.h"

namespace kale {
namespace {

using test::ArrivalTest;
using test::FlatDistance;
using test::kFrame;
using test::NavScene;

// Walks as a computer-driven builder does: the same destination set in every frame step, and
// the arrival test made right after.
class NavTestWalker : public Component {
 public:
  Vec3 target;
  // Stays -1 until the first arrival, then holds the number of frames it took.
  int framesToArrive = -1;
  int frames = 0;

  void OnFrame() override {
    // After arriving it sets no more destinations, so the first count is kept.
    if (framesToArrive >= 0) return;
    ++frames;
    NavAgent* agent = GetComponent<NavAgent>();
    // Setting the same destination again must not make the path pending, or the arrival test on
    // the next line would fail in every frame.
    agent->SetDestination(target);
    if (ArrivalTest(*agent)) framesToArrive = frames;
  }
};
KALE_COMPONENT(NavTestWalker);

// The parameter is the agent's stopping distance.
class AgentArrival : public NavScene, public ::testing::WithParamInterface<float> {};

TEST_P(AgentArrival, WalksAroundAWallAcrossItsWayAndStopsDead) {
  Ground({0, 0, 0}, {24, 1, 24});
  // The wall spans x in [-5, 5] and z in [-0.5, 0.5]: the straight line goes through it.
  Block({0, 1, 0}, {10, 2, 1});
  NavAgent& agent = Agent({0, 0, -6});
  agent.stoppingDistance = GetParam();
  const Vec3 goal{0, 0, 6};
  ASSERT_TRUE(agent.SetDestination(goal));

  float widest = 0, lastSpeed = 0;
  bool arrived = false;
  // The frame cap ends a walk that never arrives; the assert after the loop then reports it.
  for (int frame = 0; frame < 20 * 60 && !arrived; ++frame) {
    world.Tick(kFrame);
    Vec3 p = PositionOf(agent);
    // Its centre keeps the radius from the wall, less a little for the voxels.
    float outX = std::max(std::abs(p.x) - 5, 0.0f), outZ = std::max(std::abs(p.z) - 0.5f, 0.0f);
    // outX and outZ are how far the centre lies outside the wall on each axis, so their hypotenuse
    // is the distance to its nearest point. At x 5.3 and z 0.9 they are 0.3 and 0.4, which makes
    // 0.5.
    ASSERT_GE(std::hypot(outX, outZ), agent.radius - 0.1f)
        << "into the wall at frame " << frame << ": " << p.x << ", " << p.z;
    widest = std::max(widest, std::abs(p.x));
    float speed = agent.velocity().Length();
    EXPECT_LE(speed, agent.speed + 1e-3f);
    // This bounds speeding up alone: when the agent brakes, the difference is negative and passes.
    EXPECT_LE(speed - lastSpeed, agent.acceleration * float(kFrame) + 1e-3f) << frame;
    lastSpeed = speed;
    // Having no path is not enough, because a path still pending after SetDestination looks the
    // same.
    arrived = !agent.hasPath() && !agent.pathPending();
  }
  ASSERT_TRUE(arrived);
  EXPECT_GT(widest, 5.0f);  // it went round
  EXPECT_EQ(agent.velocity(), Vec3::Zero());
  EXPECT_LE(agent.remainingDistance(), agent.stoppingDistance);
  EXPECT_TRUE(ArrivalTest(agent));
  // With a stopping distance of 1.5 it must halt that far short of the goal, and with 0 on the
  // goal itself.
  EXPECT_NEAR(Distance(PositionOf(agent), goal), agent.stoppingDistance, 0.05f);

  // Arrived means standing still.
  Vec3 rest = PositionOf(agent);
  Run(30);
  // Compared exactly, so even a tiny drift fails.
  EXPECT_EQ(PositionOf(agent), rest);
  EXPECT_EQ(agent.velocity(), Vec3::Zero());
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, AgentArrival, ::testing::Values(0.0f, 1.5f));

class AgentTest : public NavScene {};

TEST_F(AgentTest, PathIsPendingUntilTheNextAgentUpdate) {
  Ground({0, 0, 0}, {20, 1, 20});
  NavAgent& agent = Agent({0, 0, 0});
  Run(1);
  Vec3 start = PositionOf(agent);
  ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
  EXPECT_TRUE(agent.pathPending());
  EXPECT_FALSE(agent.hasPath());
  // In this gap there is no path yet, and a caller that tests right after setting a destination
  // must not take that for arrival.
  EXPECT_FALSE(ArrivalTest(agent));
  EXPECT_EQ(PositionOf(agent), start);

  // One tick both finds the path and takes the first step along it.
  world.Tick(kFrame);
  EXPECT_FALSE(agent.pathPending());
  EXPECT_TRUE(agent.hasPath());
  EXPECT_GT(PositionOf(agent).x, 0.0f);

  // The destination it already has is not a new one.
  agent.SetDestination({6, 0, 0});
  EXPECT_FALSE(agent.pathPending());
  // A new one waits for the next update; the old path is walked until then.
  agent.SetDestination({6, 0, 4});
  EXPECT_TRUE(agent.pathPending());
  EXPECT_TRUE(agent.hasPath());
  world.Tick(kFrame);
  EXPECT_FALSE(agent.pathPending());
  ASSERT_TRUE(WalkUntilArrived(agent));
  EXPECT_NEAR(FlatDistance(PositionOf(agent), {6, 0, 4}), 0, 0.01f);

  // A new destination where it stands: arrived at the next update.
  agent.ResetPath();
  // The reset comes first because the agent already stands at its old destination, and setting
  // that same one again would not be pending.
  agent.SetDestination(PositionOf(agent));
  EXPECT_TRUE(agent.pathPending());
  world.Tick(kFrame);
  EXPECT_TRUE(ArrivalTest(agent));
  EXPECT_FALSE(agent.hasPath());
}

TEST_F(AgentTest, ArrivalTestHoldsWhileTheSameDestinationIsSetEveryFrame) {
  Ground({0, 0, 0}, {20, 1, 20});
  NavAgent& agent = Agent({-5, 0, 0});
  NavTestWalker& walker = agent.gameObject().AddComponent<NavTestWalker>();
  walker.target = {5, 0, 2};
  Run(10 * 60);
  ASSERT_GE(walker.framesToArrive, 0) << "never arrived";
  // About 10.2 m at 3.5 m/s, with speeding up and braking.
  EXPECT_GT(walker.framesToArrive, 3 * 60);
  // At a steady 3.5 m/s the way takes 10.2 / 3.5 = 2.9 seconds, so 3 is a floor and 5 leaves room
  // for speeding up and braking.
  EXPECT_LT(walker.framesToArrive, 5 * 60);
  EXPECT_NEAR(FlatDistance(PositionOf(agent), walker.target), 0, 0.01f);
}

TEST_F(AgentTest, RemainingDistanceIsThePathLeftAndShrinksAsItWalks) {
  Ground({0, 0, 0}, {24, 1, 24});
  Block({0, 1, 0}, {10, 2, 1});
  NavAgent& agent = Agent({0, 0, -6});
  Run(1);
  agent.SetDestination({0, 0, 6});
  // While pending: the straight distance.
  EXPECT_NEAR(agent.remainingDistance(), 12, 1e-4f);
  // Asked for before the tick, while the agent still stands where its own path will start, so both
  // paths should have the same length.
  std::vector<Vec3> path = nav().FindPath(PositionOf(agent), {0, 0, 6});
  float length = 0;
  for (size_t i = 1; i < path.size(); ++i)
    length += Distance(path[i - 1], path[i]);
  ASSERT_GT(length, 13.0f);  // round the wall

  world.Tick(kFrame);
  // The tick that finds the path also walks one step of it, which has to come off the expected
  // length.
  float walked = agent.velocity().Length() * float(kFrame);
  EXPECT_NEAR(agent.remainingDistance(), length - walked, 0.05f);
  float last = agent.remainingDistance();
  while (agent.hasPath()) {
    world.Tick(kFrame);
    // The tick that ends the path skips the comparison; the distance it leaves is checked after
    // the loop.
    if (!agent.hasPath()) break;
    EXPECT_LT(agent.remainingDistance(), last);
    last = agent.remainingDistance();
  }
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

enum class Halt { DisableAgent, DeactivateObject, ResetPath };

// Gives both the printed value and the test's name, so it must return letters and digits for each
// way. With no default in the switch, a compiler can warn when a new way is left out.
const char* HaltName(Halt h) {
  switch (h) {
    case Halt::DisableAgent:
      return "DisableAgent";
    case Halt::DeactivateObject:
      return "DeactivateObject";
    case Halt::ResetPath:
      return "ResetPath";
  }
  // Reached only by a value outside the enum.
  return "?";
}

void PrintTo(Halt h, std::ostream* os) {
  *os << HaltName(h);
}

class AgentHalt : public NavScene, public ::testing::WithParamInterface<Halt> {};

TEST_P(AgentHalt, StopsAtOnceAndStaysPut) {
  Ground({0, 0, 0}, {20, 1, 20});
  NavAgent& agent = Agent({-6, 0, 0});
  agent.SetDestination({6, 0, 0});
  // Gets the agent walking, so that there is a path and a speed to stop.
  Run(30);
  ASSERT_TRUE(agent.hasPath());
  switch (GetParam()) {
    case Halt::DisableAgent:
      agent.SetEnabled(false);
      break;
    case Halt::DeactivateObject:
      agent.gameObject().SetActive(false);
      break;
    case Halt::ResetPath:
      agent.ResetPath();
      break;
  }
  // Checked before any tick: the halt has to work inside the call, not at the next update.
  EXPECT_FALSE(agent.hasPath());
  EXPECT_FALSE(agent.pathPending());
  EXPECT_EQ(agent.velocity(), Vec3::Zero());
  Vec3 stoppedAt = PositionOf(agent);
  Run(60);
  EXPECT_EQ(PositionOf(agent), stoppedAt);

  // Starts after the halt, so it holds only what SetDestination logs.
  LogCapture log;
  bool accepted = agent.SetDestination({6, 0, 6});
  // A reset leaves the agent enabled, so it takes a new destination as usual and the refusal below
  // does not apply.
  if (GetParam() == Halt::ResetPath) {
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(agent.pathPending());
    EXPECT_TRUE(log.entries().empty());
    return;
  }
  // A disabled agent refuses a destination, says so, and changes nothing.
  EXPECT_FALSE(accepted);
  // Deactivating the object gives the same message as disabling the agent itself.
  EXPECT_EQ(log.Count("cannot set a destination while the agent is disabled"), 1);
  EXPECT_FALSE(agent.pathPending());
  EXPECT_FALSE(agent.hasPath());
  Run(60);
  EXPECT_EQ(PositionOf(agent), stoppedAt);
}

INSTANTIATE_TEST_SUITE_P(Ways, AgentHalt,
                         ::testing::Values(Halt::DisableAgent, Halt::DeactivateObject,
                                           Halt::ResetPath),
                         [](const auto& info) { return std::string(HaltName(info.param)); });

struct PlacementCase {
  const char* name;
  Vec3 node;
  Vec3 expected;
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class AgentPlacement : public NavScene, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(AgentPlacement, EnablingPutsItOnTheMeshWhereItsNodeStands) {
  Ground({0, 0, 0}, {20, 1, 20});
  // The platform covers z from 16 to 24, beyond the ground's edge at z = 10, so a node at z 19 has
  // no ground beneath it. The height given is that of its top.
  Ground({0, 1.2f, 20}, {8, 0.5f, 8}, "Platform");
  NavAgent& agent = Agent({0, 0, 0});
  Run(1);
  // The node is moved while the agent is disabled, so it is the enabling that has to place it, and
  // not an update that notices a moved node.
  agent.SetEnabled(false);
  agent.node().SetPosition(GetParam().node);
  agent.SetEnabled(true);
  EXPECT_TRUE(agent.isOnNavMesh());
  Vec3 p = PositionOf(agent);
  EXPECT_NEAR(p.x, GetParam().expected.x, 0.1f);
  EXPECT_NEAR(p.y, GetParam().expected.y, 0.06f);
  EXPECT_NEAR(p.z, GetParam().expected.z, 0.1f);
}

// The first three keep their x and z and change height, by up to 1.5 m. The last is level with the
// mesh but beside it, and is moved 0.9 m sideways, from x 10.4 to 9.5.
INSTANTIATE_TEST_SUITE_P(
    Spots, AgentPlacement,
    ::testing::Values(PlacementCase{"AboveTheGround", {3, 1.5f, 2}, {3, 0, 2}},
                      PlacementCase{"SunkIntoTheGround", {-4, -0.7f, 1}, {-4, 0, 1}},
                      PlacementCase{"OnThePlatform", {1, 2.5f, 19}, {1, 1.2f, 19}},
                      // The mesh keeps half a metre from the ground's edge at x = 10.
                      PlacementCase{"JustOffTheEdge", {10.4f, 0, 0}, {9.5f, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentTest, AgentFarFromTheMeshRefusesDestinationsUntilItsNodeIsBroughtNear) {
  Ground({0, 0, 0}, {10, 1, 10});
  Run(1);
  // Captured before the agent is made, because the warning is expected from its creation.
  LogCapture log;
  NavAgent& agent = Agent({40, 0, 40});
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(log.Count("is not near the navigation mesh"), 1);
  EXPECT_FALSE(agent.SetDestination({0, 0, 0}));
  EXPECT_EQ(log.Count("not on the navigation mesh"), 1);
  EXPECT_FALSE(agent.pathPending());
  Run(10);
  // With no mesh near, the agent leaves its node where it is.
  EXPECT_EQ(PositionOf(agent), (Vec3{40, 0, 40}));
  EXPECT_EQ(log.Count("is not near the navigation mesh"), 1);  // said once

  agent.node().SetPosition({2, 0.5f, 2});
  // An agent off the mesh is placed by an update once its node is near, without being enabled
  // again.
  world.Tick(kFrame);
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_TRUE(agent.SetDestination({0, 0, 0}));
}

TEST_F(AgentTest, TurnsToFaceItsWayAtItsAngularSpeed) {
  Ground({0, 0, 0}, {30, 1, 30});
  NavAgent& agent = Agent({0, 0, 0});
  agent.angularSpeed = 90;
  agent.SetDestination({-12, 0, 0});  // a quarter turn to its left
  float yaw = agent.node().eulerAngles().y;
  // A quarter turn at 90 degrees a second takes one second; the extra frames leave time to settle.
  for (int frame = 0; frame < 90; ++frame) {
    world.Tick(kFrame);
    float now = agent.node().eulerAngles().y;
    // The remainder takes the short way round: from 0 to 358.5 counts as 1.5 degrees, not 358.5.
    float turned = std::abs(std::remainder(now - yaw, 360.0f));
    EXPECT_LE(turned, 90 * kFrame + 1e-3) << frame;
    yaw = now;
  }
  EXPECT_NEAR(yaw, 270, 0.5f);
  // Only about the vertical: it stays upright.
  EXPECT_NEAR(agent.node().up().y, 1, 1e-5f);
}

TEST_F(AgentTest, NodeHeightFollowsTheWalkableSurfaceUpARamp) {
  // Flat ground up to z = 0, a ramp up to 2 m at z = 6, a landing beyond.
  Ground({0, 0, -5}, {4, 0.2f, 10});
  Ground({0, 2, 9}, {4, 0.2f, 6}, "Landing");
  GameObject& ramp = world.CreateObject("Ramp");
  // A rise of 2 over a run of 6 is about 18.4 degrees; the minus sign lifts the far end.
  Quat tilt = Quat::Euler(-std::atan2(2.0f, 6.0f) * kRadToDeg, 0, 0);
  ramp.node().SetRotation(tilt);
  // The middle of the sloping top is at height 1 and z 3. The slab is 0.2 thick, so its centre
  // lies 0.1 below that, measured along the tilted up axis.
  ramp.node().SetPosition(Vec3{0, 1, 3} - tilt * Vec3{0, 0.1f, 0});
  // The slope is longer than its run: the root of 2 * 2 + 6 * 6 = 40, about 6.3 m.
  ramp.AddComponent<NavSurface>().size = {4, 0.2f, std::sqrt(40.0f)};
  // The ramp rises 1 m for each 3 m, so z 3 gives 1; the clamp covers the flat parts before and
  // after it.
  auto surfaceHeight = [](float z) { return std::clamp(z / 3, 0.0f, 2.0f); };

  NavAgent& agent = Agent({0, 0, -7});
  agent.SetDestination({0, 2, 10});
  for (int frame = 0; frame < 20 * 60; ++frame) {
    world.Tick(kFrame);
    Vec3 p = PositionOf(agent);
    EXPECT_NEAR(p.y, surfaceHeight(p.z), 0.1f) << "at z " << p.z;
    // Leaves after the height check, so the place where it stops is checked too.
    if (!agent.hasPath()) break;
  }
  EXPECT_FALSE(agent.hasPath());
  EXPECT_NEAR(PositionOf(agent).y, 2, 0.06f);
  EXPECT_NEAR(PositionOf(agent).z, 10, 0.01f);
}

TEST_F(AgentTest, AgentCarriedAwayWalksOnFromWhereItWasPut) {
  Ground({0, 0, 0}, {30, 1, 30});
  // Stands across the straight line from the start to the goal, so the first path has to bend
  // round it.
  Block({0, 1, 0}, {4, 2, 4});
  NavAgent& agent = Agent({-10, 0, -10});
  agent.SetDestination({10, 0, 10});
  Run(20);
  // Someone else puts it down far away, on the other side of the block.
  agent.node().SetPosition({8, 0, -8});
  ASSERT_TRUE(WalkUntilArrived(agent));
  EXPECT_NEAR(FlatDistance(PositionOf(agent), {10, 0, 10}), 0, 0.01f);
  // From (8, -8) to the goal is about 18.1 m, or 5.2 seconds at 3.5 m/s. The limit allows for the
  // first 20 frames and for braking, but not for a walk back to where the old path was left.
  EXPECT_LT(world.time().time, 8.0) << "walked back round instead of on";
}

}  // namespace
}  // namespace kale
