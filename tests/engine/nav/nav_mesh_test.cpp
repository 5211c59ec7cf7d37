// The mesh: built lazily from content, rebuilt when surfaces and obstacles change, the same
// every run, and kept for a next scene that asks for the same boxes.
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

// A level loaded again asks for the boxes the mesh was built from: it takes that mesh, with
// its obstacles as the new scene has them; another level builds its own.
TEST_F(NavMeshTest, SceneLoadedAgainTakesTheMeshItLeftAndAnotherBuildsItsOwn) {
  auto dir =
      std::filesystem::temp_directory_path() / ("kale_nav_reload_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "yard.json") << R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [20, 1, 20]}]},
    {"name": "Wall", "position": [0, 1, 0],
     "components": [{"type": "NavObstacle", "size": [2, 2, 2]}]},
    {"name": "Walker", "position": [-5, 0, 0], "components": [{"type": "NavAgent"}]}]})";
  std::ofstream(dir / "field.json") << R"({"objects": [
    {"name": "Ground", "position": [50, -0.5, 0],
     "components": [{"type": "NavSurface", "size": [10, 1, 10]}]}]})";
  world.SetSceneFile("yard", dir / "yard.json");
  world.SetSceneFile("field", dir / "field.json");
  auto walkAcross = [&] {
    NavAgent* walker = world.FindObjectOfType<NavAgent>();
    ASSERT_NE(walker, nullptr);
    walker->SetDestination({5, 0, 0});
    ASSERT_TRUE(WalkUntilArrived(*walker));
    EXPECT_NEAR(FlatDistance(PositionOf(*walker), {5, 0, 0}), 0, 0.01f);
  };

  ASSERT_TRUE(world.LoadSceneNow("yard"));
  world.Tick(kFrame);
  int builds = nav().buildCount();
  EXPECT_FALSE(nav().SamplePosition({0, 0, 0}, 0.1f));
  // The wall goes before the scene does: the mesh left behind has no cut there.
  world.FindByName("Wall")->SetActive(false);
  EXPECT_TRUE(nav().SamplePosition({0, 0, 0}, 0.1f));

  ASSERT_TRUE(world.LoadSceneNow("yard"));
  world.Tick(kFrame);
  EXPECT_FALSE(nav().SamplePosition({0, 0, 0}, 0.1f)) << "the new scene's wall is cut again";
  walkAcross();
  ASSERT_TRUE(world.LoadSceneNow("yard"));
  world.Tick(kFrame);
  walkAcross();
  // Two obstacle changes of the tiles, no full build.
  EXPECT_EQ(nav().buildCount(), builds + 2);

  ASSERT_TRUE(world.LoadSceneNow("field"));
  world.Tick(kFrame);
  EXPECT_EQ(nav().buildCount(), builds + 3);
  EXPECT_FALSE(nav().SamplePosition({-5, 0, 0}, 1));
  EXPECT_TRUE(nav().SamplePosition({50, 0, 0}, 1));
  std::filesystem::remove_all(dir);
}

// Levels played in turn: each one played again takes back the mesh it left, a level or two
// later, with its obstacles as the new scene has them; its paths are a fresh build's.
TEST_F(NavMeshTest, LevelsPlayedInTurnTakeBackTheirOwnMeshes) {
  auto dir =
      std::filesystem::temp_directory_path() / ("kale_nav_turns_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Level {
    const char* name;
    const char* json;
    Vec3 from, to;  // a walk round its obstacle, if it has one
  };
  const std::vector<Level> levels{{"yard",
                                   R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "NavSurface", "size": [20, 1, 20]}]},
        {"name": "Wall", "position": [0, 1, 0],
         "components": [{"type": "NavObstacle", "size": [2, 2, 6]}]}]})",
                                   {-5, 0, 0},
                                   {5, 0, 0}},
                                  {"field",
                                   R"({"objects": [
        {"name": "Ground", "position": [50, -0.5, 0],
         "components": [{"type": "NavSurface", "size": [10, 1, 10]}]}]})",
                                   {47, 0, -3},
                                   {53, 0, 3}},
                                  {"meadow",
                                   R"({"objects": [
        {"name": "Ground", "position": [-50, -0.5, 0],
         "components": [{"type": "NavSurface", "size": [16, 1, 16]}]},
        {"name": "Rock", "position": [-50, 1, 1],
         "components": [{"type": "NavObstacle", "size": [3, 2, 3]}]}]})",
                                   {-55, 0, 1},
                                   {-45, 0, 1}}};
  for (const Level& l : levels) {
    std::ofstream(dir / (std::string(l.name) + ".json")) << l.json;
    world.SetSceneFile(l.name, dir / (std::string(l.name) + ".json"));
  }
  auto pathOf = [](World& w, const Level& l) {
    return w.GetService<NavMeshWorld>().FindPath(l.from, l.to);
  };
  std::vector<int> fullBuilds;  // the builds of each visit
  for (int turn = 0; turn < 3; ++turn)
    for (const Level& l : levels) {
      SCOPED_TRACE(std::string(l.name) + " turn " + std::to_string(turn));
      int before = nav().buildCount();
      ASSERT_TRUE(world.LoadSceneNow(l.name));
      world.Tick(kFrame);
      World fresh;
      fresh.SetSceneFile(l.name, dir / (std::string(l.name) + ".json"));
      ASSERT_TRUE(fresh.LoadSceneNow(l.name));
      fresh.Tick(kFrame);
      std::vector<Vec3> path = pathOf(world, l);
      EXPECT_EQ(path, pathOf(fresh, l));
      EXPECT_EQ(
          nav().SamplePosition({l.from.x + 5, 0, 0}, 0.1f).has_value(),
          fresh.GetService<NavMeshWorld>().SamplePosition({l.from.x + 5, 0, 0}, 0.1f).has_value());
      fullBuilds.push_back(nav().buildCount() - before);
      // The wall goes before the scene does: the mesh left behind has no cut there, and the
      // yard's next visit cuts it again.
      if (GameObject* wall = world.FindByName("Wall")) {
        wall->SetActive(false);
        EXPECT_TRUE(nav().SamplePosition({0, 0, 0}, 0.1f));
      }
    }
  // The first turn builds each level; later ones cut the yard's wall again, nothing more.
  EXPECT_EQ(fullBuilds, (std::vector<int>{1, 1, 1, 1, 0, 0, 1, 0, 0}));
  std::filesystem::remove_all(dir);
}

TEST_F(NavMeshTest, ObstacleSwitchedOffAndOnInOneFrameWhereItStoodBuildsNothing) {
  Ground({0, 0, 0}, {40, 1, 40});
  NavObstacle& tower = Block({0, 1, 0}, {8, 2, 1});
  auto path = [&] { return nav().FindPath({0, 0, -6}, {0, 0, 6}); };
  std::vector<Vec3> before = path();
  int builds = nav().buildCount();
  tower.gameObject().SetActive(false);
  tower.gameObject().SetActive(true);
  EXPECT_EQ(path(), before);
  EXPECT_EQ(nav().buildCount(), builds);
  // Put back elsewhere, it is a change.
  tower.gameObject().SetActive(false);
  tower.node().SetPosition({10, 1, 0});
  tower.gameObject().SetActive(true);
  EXPECT_EQ(path().size(), 2u);
  EXPECT_EQ(nav().buildCount(), builds + 1);
}

TEST_F(NavMeshTest, ObstacleKeepsTheBoxItHadWhenTheMeshTookItIn) {
  Ground({0, 0, 0}, {40, 1, 40});
  NavObstacle& punched = Block({0, 1, 0}, {2, 2, 2});
  NavObstacle& other = Block({10, 1, 10}, {2, 2, 2});
  ASSERT_TRUE(nav().SamplePosition({0, 0, 2}, 0.1f));  // 1.5 m from the box's side
  // Scaled up for a moment (a punch) while another obstacle goes: its cut stays as it was.
  punched.node().SetLocalScale({2, 1, 2});
  other.SetEnabled(false);
  EXPECT_TRUE(nav().SamplePosition({0, 0, 2}, 0.1f));
  // Asked to look again, the mesh takes the new size.
  nav().MarkDirty();
  EXPECT_FALSE(nav().SamplePosition({0, 0, 2}, 0.1f));
}

// The changes of obstacles rebuild some tiles only; the mesh is the one a fresh build of the
// same boxes gives, whatever the obstacles went through before.
struct ObstacleCase {
  const char* name;
  Vec3 centre, size;
  float yaw;
};
void PrintTo(const ObstacleCase& c, std::ostream* os) {
  *os << c.name;
}

class ObstacleChange : public ::testing::TestWithParam<ObstacleCase> {};

std::vector<std::vector<Vec3>> PathsAround(World& world) {
  std::vector<std::vector<Vec3>> out;
  auto& nav = world.GetService<NavMeshWorld>();
  for (float x = -24; x <= 24; x += 6)
    out.push_back(nav.FindPath({x, 0, -24}, {-x, 0, 24}));
  return out;
}

NavObstacle& AddObstacle(World& world, const ObstacleCase& c) {
  GameObject& o = world.CreateObject("Obstacle");
  o.node().SetPosition(c.centre);
  o.node().SetEulerAngles({0, c.yaw, 0});
  NavObstacle& b = o.AddComponent<NavObstacle>();
  b.size = c.size;
  return b;
}

TEST_P(ObstacleChange, GivesTheMeshOfAFreshBuild) {
  auto ground = [](World& world) {
    GameObject& g = world.CreateObject("Ground");
    g.node().SetPosition({0, -0.5f, 0});
    g.AddComponent<NavSurface>().size = {60, 1, 60};
  };
  World changed;
  ground(changed);
  NavObstacle& rock = AddObstacle(changed, {"Rock", {-8, 0.5f, 3}, {2, 1, 2}, 0});
  PathsAround(changed);  // built once without the obstacle under test
  NavObstacle& added = AddObstacle(changed, GetParam());
  rock.SetEnabled(false);
  std::vector<std::vector<Vec3>> incremental = PathsAround(changed);
  EXPECT_EQ(changed.GetService<NavMeshWorld>().buildCount(), 2);

  World fresh;
  ground(fresh);
  AddObstacle(fresh, GetParam());
  std::vector<std::vector<Vec3>> built = PathsAround(fresh);
  EXPECT_EQ(incremental, built);
  // The obstacle cuts the mesh where it stands, and its radius round it.
  EXPECT_FALSE(fresh.GetService<NavMeshWorld>().SamplePosition(GetParam().centre, 0.2f));

  // Taken away again, it leaves the open ground.
  added.SetEnabled(false);
  for (const std::vector<Vec3>& p : PathsAround(changed))
    EXPECT_EQ(p.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ObstacleChange,
    ::testing::Values(ObstacleCase{"Tower", {3, 1, 0}, {1.5f, 2, 0.8f}, 0},
                      ObstacleCase{"TurnedTower", {3, 1, 0}, {1.5f, 2, 0.8f}, 180},
                      ObstacleCase{"WallAtAnAngle", {0, 1, 0}, {12, 2, 1}, 30},
                      // Over more tiles than the cache marks: baked into the tiles instead.
                      ObstacleCase{"Plateau", {0, 1, 0}, {36, 2, 36}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Towers coming down and growing again where they stood: the mesh of each state is a fresh
// build's, though tiles under obstacles standing as they stood before are put back, not built.
TEST(NavTilesPutBack, TowersComingAndGoingGiveTheMeshOfAFreshBuild) {
  auto ground = [](World& world) {
    GameObject& g = world.CreateObject("Ground");
    g.node().SetPosition({0, -0.5f, 0});
    g.AddComponent<NavSurface>().size = {60, 1, 60};
  };
  const std::vector<ObstacleCase> towers{{"A", {3, 1, 0}, {1.5f, 2, 0.8f}, 0},
                                         {"B", {5, 1, 2}, {1.5f, 2, 0.8f}, 0},
                                         {"C", {-3, 1, -1}, {1, 2, 1}, 45},
                                         {"D", {11, 1, 11}, {1, 2, 1}, 0}};
  World changed;
  ground(changed);
  std::vector<NavObstacle*> standing;
  for (const ObstacleCase& t : towers)
    standing.push_back(&AddObstacle(changed, t));
  PathsAround(changed);
  // Which towers stand, step by step: some states come back, one (A and D alone) is new.
  const std::vector<std::vector<bool>> steps{{false, true, true, true},  {true, true, true, true},
                                             {false, true, true, true},  {false, false, true, true},
                                             {true, true, true, true},   {false, false, true, true},
                                             {true, false, false, true}, {true, true, true, true}};
  for (size_t s = 0; s < steps.size(); ++s) {
    for (size_t k = 0; k < towers.size(); ++k)
      standing[k]->SetEnabled(steps[s][k]);
    World fresh;
    ground(fresh);
    for (size_t k = 0; k < towers.size(); ++k)
      if (steps[s][k]) AddObstacle(fresh, towers[k]);
    EXPECT_EQ(PathsAround(changed), PathsAround(fresh)) << "step " << s;
  }
  EXPECT_EQ(changed.GetService<NavMeshWorld>().buildCount(), int(steps.size()) + 1);
  EXPECT_GT(changed.GetService<NavMeshWorld>().tilesPutBack(), 0);
}

TEST_F(NavMeshTest, WallAtAnAngleCutsAlongItsSidesNotItsBounds) {
  Ground({0, 0, 0}, {40, 1, 40});
  GameObject& o = world.CreateObject("Wall");
  o.node().SetPosition({0, 1, 0});
  o.node().SetEulerAngles({0, 45, 0});
  o.AddComponent<NavObstacle>().size = {10, 2, 1};
  // The wall runs along one diagonal: cut there, open on the other one, though both lie
  // within the wall's bounds.
  auto cut = [&](const Vec3& p) { return !nav().SamplePosition(p, 0.1f).has_value(); };
  bool first = cut({2.5f, 0, -2.5f});
  EXPECT_NE(first, cut({2.5f, 0, 2.5f}));
  EXPECT_EQ(cut({-2.5f, 0, 2.5f}), first);
  EXPECT_NE(cut({-2.5f, 0, -2.5f}), first);
}

}  // namespace
}  // namespace kale
