// The shipped level templates 1 to 4, each loaded into the app scene as a phone would load it:
// both sides wired, every walk on the navigation mesh, the map edged, a match that starts on a
// touch and ends on a real blow, and the run of levels that winning plays through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "castle/tower.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "engine/log.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/level.h"
#include "match/my_game_manager.h"
#include "scenery/follow_target.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

constexpr int kLevels = 4;

Vec3 Flat(Vec3 v) {
  return {v.x, 0, v.z};
}

// An axis-aligned box on the ground plane.
struct Area {
  float minX, maxX, minZ, maxZ;
  bool Contains(float x, float z) const { return x >= minX && x <= maxX && z >= minZ && z <= maxZ; }
  // Overlap of the insides; boxes that only touch do not overlap.
  bool Overlaps(const Area& o) const {
    return minX < o.maxX - 1e-3f && o.minX < maxX - 1e-3f && minZ < o.maxZ - 1e-3f &&
           o.minZ < maxZ - 1e-3f;
  }
  // Distance from a point outside to the box, 0 inside.
  float DistanceTo(const Vec3& p) const {
    float dx = std::max({minX - p.x, 0.0f, p.x - maxX});
    float dz = std::max({minZ - p.z, 0.0f, p.z - maxZ});
    return std::sqrt(dx * dx + dz * dz);
  }
};

Area AreaOf(const GameObject& o, const Vec3& size, const Vec3& center) {
  Vec3 c = o.node().position() + center;
  return {c.x - size.x / 2, c.x + size.x / 2, c.z - size.z / 2, c.z + size.z / 2};
}

std::string Describe(const Vec3& v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.z << ")";
  return out.str();
}

class ShippedLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir = std::filesystem::temp_directory_path() /
          ("kale-levels-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settingsFile = dir / "settings.json";
  }
  void TearDown() override {
    world.reset();  // its settings' writer finishes before the folder goes
    std::filesystem::remove_all(dir);
  }

  // A fresh app on the stored level `stored`, with the app scene loaded.
  void Launch(int stored) {
    world.reset();  // the last app's saves are written before the file is written again
    Settings s(settingsFile);
    s.SetInt("level", stored);
    s.Save();
    world = std::make_unique<World>(WorldConfig{{}, settingsFile, 1});
    world->input().SetScreenSize(1080, 1920);
    ASSERT_TRUE(world->LoadSceneNow("1"));
  }
  void Frames(int n, double dt = 1.0 / 60) { test::TickFrames(*world, n, dt); }
  void RunFor(double seconds) { test::TickFor(*world, seconds); }

  GameManager& gm() { return *world->FindObjectOfType<GameManager>(); }
  MyGameManager& match() { return *world->FindObjectOfType<MyGameManager>(); }
  AIManager& blue() { return *match().blueAIManager; }
  AIManager& green() { return *match().greenAIManager; }
  // The level on disk once the saves asked for so far are written (a win's is made in the
  // background).
  int Stored() {
    world->settings().Flush();
    return Settings(settingsFile).GetInt("level", -1);
  }
  std::string LoadedLevel() { return gm().level ? gm().level->name() : "none"; }

  // A touch in a frame of one physics step, lifted in the next.
  void Touch() {
    world->input().FingerDown(0, {540, 960});
    Frames(1, 0.02);
    world->input().FingerUp(0, {540, 960});
    Frames(1);
  }

  // A soldier of `attacker`'s own template walks into the enemy base, which has one life left:
  // the blow takes it. The soldier stands still otherwise (a yellow soldier has no orders).
  void StrikeLastLife(AIManager& attacker) {
    Nexus& base = *attacker.enemyAI->myNexus;
    base.life = 1;
    Vec3 at = base.node().position();
    Vec3 outside = at + Flat(attacker.node().position() - at).Normalized() * 6;
    ObjectRef copy = world->Copy(attacker.meleeCreep, outside, Quat::Identity());
    ASSERT_TRUE(copy);
    CornermanManager& soldier = *SoldierOf(*copy);
    soldier.aIManager = Ref<AIManager>(&attacker);
    soldier.enemyBase = base.gameObject().ref();
    soldier.cornerman = Cornerman::Yellow;
    Frames(1, 0.02);
    copy->node().SetPosition(at);
    Frames(1, 0.02);
  }

  // Runs until the app scene has been loaded again (at most `limit` seconds).
  bool RunUntilReloaded(double limit) {
    ObjectRef before = gm().gameObject().ref();
    double until = world->time().time + limit;
    while (before && world->time().time < until)
      Frames(1);
    return !before;
  }

  std::filesystem::path dir, settingsFile;
  std::unique_ptr<World> world;
};

class EachLevel : public ShippedLevels, public ::testing::WithParamInterface<int> {};

std::string LevelName(const ::testing::TestParamInfo<int>& info) {
  return "Level" + std::to_string(info.param);
}

// One side's builder, as the template wires it: its tower lists, back, pads, base, castle and
// opponent.
void ExpectSideWired(AIManager& me, AIManager& enemy, MidMan team, std::string_view baseTag,
                     std::string_view enemyBaseTag, const MyGameManager& match) {
  SCOPED_TRACE(me.gameObject().name());
  EXPECT_EQ(me.midMan, team);
  EXPECT_EQ(me.playState, PlayState::GoToCollect);
  ASSERT_TRUE(me.towers);
  ASSERT_TRUE(me.towerPos);
  const Node& towers = me.towers->node();
  const Node& spots = me.towerPos->node();
  // The chopping and regrowth code walks both lists and both parents by the same index.
  ASSERT_GE(towers.childCount(), 4);
  ASSERT_EQ(spots.childCount(), towers.childCount());
  ASSERT_EQ(me.collectibleTowers.size(), size_t(towers.childCount()));
  ASSERT_EQ(me.collectibleTowersTransform.size(), size_t(towers.childCount()));
  std::set<int> ids;
  for (int k = 0; k < towers.childCount(); ++k) {
    GameObject* tower = towers.GetChild(k);
    GameObject* spot = spots.GetChild(k);
    SCOPED_TRACE(tower->name());
    EXPECT_EQ(me.collectibleTowersTransform[size_t(k)].TryGet(), tower);
    EXPECT_EQ(me.collectibleTowers[size_t(k)].TryGet(), spot);
    Tower* t = tower->GetComponent<Tower>();
    Tower* s = spot->GetComponent<Tower>();
    ASSERT_TRUE(t && s);
    EXPECT_EQ(t->ID, s->ID);
    EXPECT_TRUE(ids.insert(t->ID).second) << "tower ID " << t->ID << " twice";
    EXPECT_EQ(t->life, 3);
    EXPECT_EQ(t->bricks.size(), size_t(tower->node().childCount()));
    EXPECT_TRUE(tower->CompareTag(tags::kMyTower));
    // The builder stands at the walk-to point and strikes the tower from there.
    EXPECT_LT(Distance(Flat(spot->node().position()), Flat(tower->node().position())), 1.6f);
  }
  ASSERT_GE(me.collectedBricksBehind.size(), 27u);
  for (const ObjectRef& group : me.collectedBricksBehind)
    EXPECT_FALSE(group->activeSelf());

  ASSERT_TRUE(me.spawnPointMelee && me.spawnPointRanged);
  EXPECT_TRUE(me.spawnPointMelee->CompareTag(tags::kMelee));
  EXPECT_TRUE(me.spawnPointRanged->CompareTag(tags::kRanged));
  EXPECT_TRUE(me._base == me.spawnPointMelee || me._base == me.spawnPointRanged);

  ASSERT_TRUE(me.myNexus);
  GameObject& base = me.myNexus->gameObject();
  EXPECT_TRUE(base.CompareTag(baseTag));
  BoxCollider* volume = base.GetComponent<BoxCollider>();
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->isTrigger());
  EXPECT_GE(base.node().childCount(), 1);  // the part that goes when the base falls
  EXPECT_LE(me.myNexus->life, me.myNexus->baseLife);
  ASSERT_TRUE(me.enemyBase);
  EXPECT_TRUE(me.enemyBase->CompareTag(enemyBaseTag));
  EXPECT_EQ(me.enemyBase.TryGet(), &enemy.myNexus->gameObject());
  ASSERT_TRUE(me.enemyBaseLookAtPos);
  EXPECT_EQ(me.enemyBaseLookAtPos->node().parent(), me.enemyBase.TryGet());

  EXPECT_EQ(me.enemyAI.TryGet(), &enemy);
  ASSERT_TRUE(me.kale);
  EXPECT_EQ(me.kale->aIManager.TryGet(), &me);
  EXPECT_NE(me.kale.TryGet(), enemy.kale.TryGet());
  EXPECT_TRUE(me.meleeCreep);

  EXPECT_EQ(me.HPTower.TryGet(), match.HPTower.TryGet());
  EXPECT_TRUE(me.HPTowerPos);
  ASSERT_FALSE(me.grounds.empty());
  for (const NodeRef& g : me.grounds)
    EXPECT_NE(g->GetComponent<MeshCollider>(), nullptr) << g->name();
}

TEST_P(EachLevel, LoadsWithoutAWarningAndWiresBothSides) {
  LogCapture log;
  Launch(GetParam());
  EXPECT_EQ(gm().currentLevel, GetParam());
  EXPECT_EQ(LoadedLevel(), "Level" + std::to_string(GetParam()));
  ASSERT_NE(gm().level->GetComponent<Level>(), nullptr);
  EXPECT_EQ(gm().level->GetComponent<Level>()->manager.TryGet(), &match());
  EXPECT_TRUE(match().ready);
  Frames(3);  // first frames: towers copy their bricks, the mesh is built
  for (const LogEntry& e : log.entries())
    if (e.level >= LogLevel::Warning) ADD_FAILURE() << "logged: " << e.text;

  ASSERT_TRUE(match().blueAIManager && match().greenAIManager);
  ExpectSideWired(blue(), green(), MidMan::Player, tags::kBlueDiamond, tags::kGreenDiamond,
                  match());
  ExpectSideWired(green(), blue(), MidMan::Green, tags::kGreenDiamond, tags::kBlueDiamond, match());
  ASSERT_TRUE(match().HPTower);
  EXPECT_FALSE(match().HPTower->activeSelf());
  // The end cameras circle the builder of their sequence.
  for (auto [camera, builder] : {std::pair{match().PlayerCamera.TryGet(), &blue()},
                                 std::pair{match().AICamera.TryGet(), &green()}}) {
    ASSERT_NE(camera, nullptr);
    FollowTarget* follow = camera->GetComponent<FollowTarget>();
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->target.TryGet(), &builder->gameObject());
  }
}

TEST_P(EachLevel, EveryWalkOfTheMatchIsOnOneNavigationMesh) {
  Launch(GetParam());
  // As thirty seconds into the match: the HP tower stands and cuts its place out of the mesh.
  match().HPTower->SetActive(true);
  NavMeshWorld& nav = world->GetService<NavMeshWorld>();
  ASSERT_TRUE(nav.hasMesh());
  auto reaches = [&](const Vec3& from, const Vec3& to, float slack) {
    std::vector<Vec3> path = nav.FindPath(from, to);
    return !path.empty() && Distance(Flat(path.back()), Flat(to)) <= slack;
  };
  for (AIManager* me : {&blue(), &green()}) {
    SCOPED_TRACE(me->gameObject().name());
    Vec3 start = me->node().position();
    ASSERT_TRUE(nav.SamplePosition(start, 0.3f)) << "start " << Describe(start);
    std::vector<GameObject*> goals = {&me->spawnPointMelee.Get(), &me->spawnPointRanged.Get(),
                                      &me->HPTowerPos.Get()};
    for (GameObject* spot : me->towerPos->node().children())
      goals.push_back(spot);
    for (GameObject* goal : goals)
      EXPECT_TRUE(reaches(start, goal->node().position(), 0.2f))
          << goal->name() << " at " << Describe(goal->node().position());
    // Soldiers start by the melee pad and march on the enemy base until their blades reach it.
    GameObject& enemyBase = me->enemyBase.Get();
    BoxCollider& volume = Require(enemyBase.GetComponent<BoxCollider>());
    std::vector<Vec3> march =
        nav.FindPath(me->spawnPointMelee->node().position(), enemyBase.node().position());
    ASSERT_FALSE(march.empty());
    EXPECT_LT(AreaOf(enemyBase, volume.size(), volume.center()).DistanceTo(march.back()), 0.8f)
        << "the march ends at " << Describe(march.back());
  }
  // The ranged soldiers placed in the level stand on the mesh.
  for (const auto& o : world->objects()) {
    CornermanManager* soldier = SoldierOf(*o);
    if (!soldier) continue;
    EXPECT_TRUE(soldier->aIManager) << o->name();
    EXPECT_TRUE(nav.SamplePosition(o->node().position(), 0.3f)) << o->name();
  }
}

TEST_P(EachLevel, TheMapEdgesFenceTheGroundWithoutCuttingIntoIt) {
  Launch(GetParam());
  std::vector<Area> ground, edges;
  for (const NodeRef& g : blue().grounds) {
    MeshCollider& c = Require(g->GetComponent<MeshCollider>());
    ground.push_back(AreaOf(g.Get(), c.size(), c.center()));
  }
  for (const ObjectRef& e : world->FindWithTag(tags::kZemin)) {
    BoxCollider& c = Require(e->GetComponent<BoxCollider>());
    EXPECT_TRUE(c.isTrigger()) << e->name();
    edges.push_back(AreaOf(e.Get(), c.size(), c.center()));
    for (const Area& g : ground)
      EXPECT_FALSE(edges.back().Overlaps(g)) << e->name() << " reaches onto the ground";
  }
  ASSERT_FALSE(edges.empty());
  auto onGround = [&](float x, float z) {
    return std::any_of(ground.begin(), ground.end(),
                       [&](const Area& a) { return a.Contains(x, z); });
  };
  auto onEdge = [&](float x, float z) {
    return std::any_of(edges.begin(), edges.end(), [&](const Area& a) { return a.Contains(x, z); });
  };
  // Half a metre past the rim of every ground piece is either more ground or an edge, so no
  // step leaves the map unnoticed.
  constexpr float kOut = 0.5f, kStep = 0.25f;
  int gaps = 0;
  for (const Area& a : ground) {
    std::vector<std::pair<float, float>> rim;
    for (float x = a.minX - kOut; x <= a.maxX + kOut; x += kStep) {
      rim.emplace_back(x, a.minZ - kOut);
      rim.emplace_back(x, a.maxZ + kOut);
    }
    for (float z = a.minZ - kOut; z <= a.maxZ + kOut; z += kStep) {
      rim.emplace_back(a.minX - kOut, z);
      rim.emplace_back(a.maxX + kOut, z);
    }
    for (auto [x, z] : rim)
      if (!onGround(x, z) && !onEdge(x, z) && ++gaps <= 5)
        ADD_FAILURE() << "nothing at " << Describe({x, 0, z});
  }
  EXPECT_EQ(gaps, 0);
  // And what the builders walk to lies well inside the edges.
  for (AIManager* me : {&blue(), &green()}) {
    std::vector<GameObject*> places = {&me->gameObject(), &me->spawnPointMelee.Get(),
                                       &me->spawnPointRanged.Get(), &me->HPTowerPos.Get()};
    for (GameObject* tower : me->towers->node().children())
      places.push_back(tower);
    for (GameObject* p : places)
      for (const Area& e : edges)
        EXPECT_GT(e.DistanceTo(p->node().position()), 2.5f) << p->name();
  }
}

TEST_P(EachLevel, TheLifeBarsShowEachBasesLifeFromTheFirstFrame) {
  Launch(GetParam());
  Frames(1);
  for (AIManager* me : {&blue(), &green()}) {
    const Nexus& base = *me->myNexus;
    const Image& bar = me->isPlayer() ? *match().playerFillImage : *match().greenFillImage;
    EXPECT_NEAR(bar.fillAmount, base.life / base.baseLife, 1e-3f) << me->gameObject().name();
  }
}

TEST_P(EachLevel, ATouchStartsTheMatchBothBuildersSetOffAndAWinStoresTheNextLevel) {
  int level = GetParam();
  Launch(level);
  Frames(30);
  EXPECT_EQ(match().gameState, GameState::None);
  Touch();
  ASSERT_EQ(match().gameState, GameState::Start);
  Vec3 blueFrom = blue().node().position(), greenFrom = green().node().position();
  world->input().SetJoystick({0, 1});
  RunFor(0.5);
  world->input().SetJoystick({0, 0});
  RunFor(3.5);  // the green builder pauses up to a second before it sets off, and walks to a tower
  EXPECT_GT(Distance(blue().node().position(), blueFrom), 1.5f);
  EXPECT_GT(Distance(green().node().position(), greenFrom), 2.0f);
  EXPECT_NE(green().playState, PlayState::GoToCollect) << "it should have reached a tower";

  StrikeLastLife(blue());
  EXPECT_EQ(match().gameState, GameState::Win);
  EXPECT_LE(green().myNexus->life, 0);
  Frames(1);
  EXPECT_TRUE(gm().win);
  EXPECT_EQ(Stored(), level % kLevels + 1);
  ASSERT_TRUE(RunUntilReloaded(3.2));
  EXPECT_EQ(gm().currentLevel, level % kLevels + 1);
}

TEST_P(EachLevel, ALostMatchKeepsTheLevel) {
  int level = GetParam();
  Launch(level);
  Touch();
  RunFor(1);
  StrikeLastLife(green());
  EXPECT_EQ(match().gameState, GameState::Lose);
  Frames(1);
  EXPECT_TRUE(gm().lose);
  ASSERT_TRUE(RunUntilReloaded(3.2));
  EXPECT_EQ(Stored(), level);
  EXPECT_EQ(LoadedLevel(), "Level" + std::to_string(level));
}

INSTANTIATE_TEST_SUITE_P(Shipped, EachLevel, ::testing::Range(1, kLevels + 1), LevelName);

TEST_F(ShippedLevels, FourWonMatchesInARowPlayOneTwoThreeFourAndBackToOne) {
  Launch(1);
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(LoadedLevel(), "Level" + std::to_string(level));
    EXPECT_EQ(gm().currentLevel, level);
    Touch();
    ASSERT_EQ(match().gameState, GameState::Start);
    RunFor(0.5);
    StrikeLastLife(blue());
    ASSERT_TRUE(RunUntilReloaded(3.2)) << "after winning level " << level;
  }
  EXPECT_EQ(LoadedLevel(), "Level1");
  EXPECT_EQ(gm().currentLevel, 1);
  EXPECT_EQ(Stored(), 1);
}

}  // namespace
}  // namespace kale
