// The mesh: built lazily from content, rebuilt when surfaces and obstacles change, the same
// every run, and freed with the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/log.h"
#include "tests/engine/nav/nav_scene.h"

namespace kale {
namespace {

using test::FlatDistance;
using test::kFrame;
using test::NavScene;

class NavMeshTest : public NavScene {};

const char* kLevel = R"({"objects": [
  {"name": "Level", "children": [
    {"name": "West", "position": [-6, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [8, 1, 8]}]},
    {"name": "East", "position": [6, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [8, 1, 8]}]},
    {"name": "Bridge", "position": [0, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [6, 1, 3]}]},
    {"name": "Rock", "position": [-6, 0.5, 0],
     "components": [{"type": "NavObstacle", "size": [2, 2, 2]}]},
    {"name": "Builder", "position": [-8, 0, 0],
     "components": [{"type": "NavAgent", "speed": 5, "angularSpeed": 90, "acceleration": 20,
                     "stoppingDistance": 0.5, "radius": 0.4}]}]}]})";

TEST_F(NavMeshTest, LevelCopiedInOneCallBuildsTheMeshOnceBeforeTheFirstUpdate) {
  auto loaded = world.content().LoadText(kLevel, "level.json");
  ASSERT_EQ(loaded.error, "");
  ObjectRef level = world.Copy(loaded.value);
  NavAgent* agent = level->GetComponentInChildren<NavAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(nav().buildCount(), 0);
  EXPECT_FALSE(agent->isOnNavMesh());  // placed once the mesh is built
  world.Tick(kFrame);
  EXPECT_EQ(nav().buildCount(), 1);
  EXPECT_TRUE(agent->isOnNavMesh());
  // Authored values came through.
  EXPECT_EQ(agent->speed, 5);
  EXPECT_EQ(agent->angularSpeed, 90);
  EXPECT_EQ(agent->acceleration, 20);
  EXPECT_EQ(agent->stoppingDistance, 0.5f);
  EXPECT_EQ(agent->radius, 0.4f);
  // Three surfaces joined into one walk, the rock cut out of it.
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  world.Tick(kFrame);
  EXPECT_FALSE(nav().SamplePosition({-6, 0, 0}, 0.5f));
  ASSERT_TRUE(WalkUntilArrived(*agent));
  EXPECT_NEAR(FlatDistance(PositionOf(*agent), {8, 0, 0}), 0.5f, 0.05f);
  EXPECT_EQ(nav().buildCount(), 1);
}

TEST_F(NavMeshTest, SwitchingASurfaceOffRebuildsTheMeshBeforeTheNextQuery) {
  Ground({-6, 0, 0}, {8, 1, 8}, "West");
  NavSurface& bridge = Ground({0, 0, 0}, {6, 1, 3}, "Bridge");
  Ground({6, 0, 0}, {8, 1, 8}, "East");
  auto pathEnd = [&] { return nav().FindPath({-8, 0, 0}, {8, 0, 0}).back(); };
  EXPECT_NEAR(FlatDistance(pathEnd(), {8, 0, 0}), 0, 0.01f);
  int builds = nav().buildCount();

  bridge.SetEnabled(false);
  EXPECT_EQ(nav().buildCount(), builds);  // not until asked
  // Without the bridge the walk ends at the west side's edge.
  EXPECT_NEAR(pathEnd().x, -2.5f, 0.1f);
  EXPECT_FALSE(nav().SamplePosition({0, 0, 0}, 0.5f));
  EXPECT_EQ(nav().buildCount(), builds + 1);

  bridge.SetEnabled(true);
  EXPECT_NEAR(FlatDistance(pathEnd(), {8, 0, 0}), 0, 0.01f);
  EXPECT_EQ(nav().buildCount(), builds + 2);
}

TEST_F(NavMeshTest, AgentWalkingOntoASurfaceSwitchedOffStopsAtTheNearestReachablePoint) {
  Ground({-6, 0, 0}, {8, 1, 8}, "West");
  NavSurface& bridge = Ground({0, 0, 0}, {6, 1, 3}, "Bridge");
  Ground({6, 0, 0}, {8, 1, 8}, "East");
  NavAgent& agent = Agent({-8, 0, 0});
  agent.SetDestination({8, 0, 0});
  Run(20);
  bridge.gameObject().SetActive(false);
  ASSERT_TRUE(WalkUntilArrived(agent));
  EXPECT_NEAR(PositionOf(agent).x, -2.5f, 0.1f);
  EXPECT_EQ(agent.velocity(), Vec3::Zero());
}

TEST_F(NavMeshTest, ObstacleSwitchedOnOrDestroyedChangesThePath) {
  Ground({0, 0, 0}, {20, 1, 20});
  NavObstacle& wall = Block({0, 1, 0}, {8, 2, 1});
  wall.SetEnabled(false);
  auto corners = [&] { return nav().FindPath({0, 0, -6}, {0, 0, 6}).size(); };
  EXPECT_EQ(corners(), 2u);  // straight across
  wall.SetEnabled(true);
  EXPECT_GT(corners(), 2u);  // round the wall
  world.Destroy(wall.gameObject().ref());
  world.Tick(kFrame);
  EXPECT_EQ(corners(), 2u);
}

struct OffMeshCase {
  const char* name;
  Vec3 destination;
  Vec3 expected;
};
void PrintTo(const OffMeshCase& c, std::ostream* os) {
  *os << c.name;
}

class OffMeshDestination : public NavScene, public ::testing::WithParamInterface<OffMeshCase> {};

TEST_P(OffMeshDestination, GoesToTheNearestReachablePoint) {
  Ground({0, 0, 0}, {20, 1, 20});
  Ground({25, 0, 0}, {10, 1, 10}, "Island");  // walkable, but not from here
  NavAgent& agent = Agent({0, 0, 0});
  ASSERT_TRUE(agent.SetDestination(GetParam().destination));
  ASSERT_TRUE(WalkUntilArrived(agent));
  EXPECT_NEAR(FlatDistance(PositionOf(agent), GetParam().expected), 0, 0.1f);
  EXPECT_EQ(agent.velocity(), Vec3::Zero());
  EXPECT_TRUE(test::ArrivalTest(agent));
}

INSTANTIATE_TEST_SUITE_P(Places, OffMeshDestination,
                         ::testing::Values(OffMeshCase{"BeyondTheEdge", {14, 0, 3}, {9.5f, 0, 3}},
                                           OffMeshCase{"HighAbove", {3, 10, -2}, {3, 0, -2}},
                                           OffMeshCase{
                                               "OnAnIslandOutOfReach", {25, 0, 1}, {9.5f, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two worlds, the same scene, the surfaces switched on in different orders.
std::vector<Vec3> RunScene(bool shuffled) {
  World world;
  GameObject& a = world.CreateObject("A");
  a.node().SetPosition({0, -0.5f, 0});
  a.node().SetEulerAngles({0, 17, 0});
  NavSurface& sa = a.AddComponent<NavSurface>();
  sa.size = {20, 1, 14};
  GameObject& b = world.CreateObject("B");
  b.node().SetPosition({9, 0.2f, 9});
  b.AddComponent<NavSurface>().size = {8, 0.6f, 8};
  GameObject& rock = world.CreateObject("Rock");
  rock.node().SetPosition({1, 0.5f, 0.5f});
  rock.AddComponent<NavObstacle>().size = {3, 2, 3};
  if (shuffled) {
    sa.SetEnabled(false);
    sa.SetEnabled(true);
  }
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 8; ++i) {
    float angle = float(i) * 45 * kDegToRad;
    GameObject& o = world.CreateObject("Agent");
    o.node().SetPosition({5 * std::cos(angle), 0, 5 * std::sin(angle)});
    agents.push_back(&o.AddComponent<NavAgent>());
    agents.back()->SetDestination({-5 * std::cos(angle), 0, -5 * std::sin(angle)});
  }
  std::vector<Vec3> out = world.GetService<NavMeshWorld>().FindPath({-8, 0, -4}, {9, 0.5f, 9});
  for (int frame = 0; frame < 240; ++frame) {
    world.Tick(kFrame);
    for (NavAgent* agent : agents)
      out.push_back(agent->node().position());
  }
  return out;
}

TEST(NavDeterminism, SameSceneWalksTheSameEveryRun) {
  std::vector<Vec3> first = RunScene(false);
  std::vector<Vec3> second = RunScene(true);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i)
    ASSERT_EQ(first[i], second[i]) << "sample " << i;
}

TEST_F(NavMeshTest, DestroyedAgentsAndReplacedScenesLeaveNothingBehind) {
  Ground({0, 0, 0}, {20, 1, 20});
  NavAgent& leaving = Agent({-5, 0, 0});
  NavAgent& staying = Agent({5, 0, 0});
  leaving.SetDestination({5, 0, 5});
  staying.SetDestination({-5, 0, 5});
  Run(10);
  world.Destroy(leaving.gameObject().ref());
  Run(10);
  EXPECT_TRUE(staying.hasPath());

  // A new scene far from the old ground, loaded over the walking agent.
  auto file = std::filesystem::temp_directory_path() /
              ("kale_nav_scene_" + std::to_string(getpid()) + ".json");
  std::ofstream(file) << R"({"objects": [
    {"name": "Far Ground", "position": [100, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [10, 1, 10]}]},
    {"name": "Walker", "position": [98, 0, 0], "components": [{"type": "NavAgent"}]}]})";
  world.SetSceneFile("far", file);
  ASSERT_TRUE(world.LoadSceneNow("far"));
  std::filesystem::remove(file);
  NavAgent* walker = world.FindObjectOfType<NavAgent>();
  ASSERT_NE(walker, nullptr);
  walker->SetDestination({102, 0, 2});
  ASSERT_TRUE(WalkUntilArrived(*walker));
  EXPECT_NEAR(FlatDistance(PositionOf(*walker), {102, 0, 2}), 0, 0.01f);
  EXPECT_FALSE(nav().SamplePosition({0, 0, 0}, 1));
  EXPECT_TRUE(nav().SamplePosition({100, 0, 0}, 1));
}

}  // namespace
}  // namespace kale
