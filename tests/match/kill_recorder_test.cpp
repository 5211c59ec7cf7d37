// The battle on the purple-yellow road: troops march to the meeting point, meet, trade blows, and
// every kill moves the roads until a base is captured.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builder/ai_manager.h"
#include "builder/ai_yedek.h"
#include "combat/cornerman_manager.h"
#include "engine/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "match/kill_recorder.h"
#include "match/my_game_manager.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

// Two bases on the z axis, purple south and yellow north, joined by two roads of 5 units that
// meet at the origin; each road's FP node marks its end at the meeting point. The builder
// records the capture step raises stay switched off, the spare builders are idle.
const char* kRoadJson = R"({"objects": [{"name": "Road", "children": [
  {"id": "match", "name": "Match", "components": [{"type": "MyGameManager", "gameState": "Start",
    "purpleAIManager": "@purpleRecord", "yellowAIManager": "@yellowRecord",
    "purpleBase": "@purpleBase", "yellowBase": "@yellowBase",
    "purpleBaseMat": "basePurple", "yellowBaseMat": "baseYellow",
    "purpleToYellowRoad": "@pty", "yellowToPurpleRoad": "@ytp",
    "purpleToYellowFP": "@ptyFP", "yellowToPurpleFP": "@ytpFP"}]},
  {"name": "Clock", "components": [{"type": "tester"}]},
  {"id": "purpleBase", "name": "PurpleBase", "position": [0, 0, -8],
   "components": [{"type": "MeshRenderer", "mesh": "box", "material": "basePurple"}]},
  {"id": "yellowBase", "name": "YellowBase", "position": [0, 0, 8],
   "components": [{"type": "MeshRenderer", "mesh": "box", "material": "baseYellow"}]},
  {"id": "pty", "name": "PurpleToYellowRoad", "position": [0, 0, -2.5], "rotation": [0, 270, 0],
   "scale": [5, 0.02, 2], "children": [{"id": "ptyFP", "name": "FP", "position": [0.5, 0, 0]}]},
  {"id": "ytp", "name": "YellowToPurpleRoad", "position": [0, 0, 2.5], "rotation": [0, 270, 0],
   "scale": [5, 0.02, 2], "children": [{"id": "ytpFP", "name": "FP", "position": [-0.5, 0, 0]}]},
  {"id": "purpleRecord", "name": "PurpleRecord", "active": false,
   "components": [{"type": "AIManager", "midMan": "Purple"}]},
  {"id": "yellowRecord", "name": "YellowRecord", "active": false,
   "components": [{"type": "AIManager", "midMan": "Yellow"}]},
  {"id": "purpleBuilder", "name": "PurpleBuilder", "components": [
    {"type": "AIYedek", "enabled": false, "midMan": "Purple", "SimpleTrail": "@purpleBuilder"},
    {"type": "WeaponTrail"}, {"type": "NavAgent", "enabled": false}]},
  {"id": "yellowBuilder", "name": "YellowBuilder", "components": [
    {"type": "AIYedek", "enabled": false, "midMan": "Yellow", "SimpleTrail": "@yellowBuilder"},
    {"type": "WeaponTrail"}, {"type": "NavAgent", "enabled": false}]},
  {"name": "Battle", "components": [{"type": "KillRecorder",
    "purpleBuilder": "@purpleBuilder", "yellowBuilder": "@yellowBuilder"}]}
]}]})";

enum class Team { Purple, Yellow };

class RoadFixture {
 public:
  explicit RoadFixture(uint64_t seed = 3) {
    world = std::make_unique<World>(WorldConfig{KALE_CONTENT_DIR, {}, seed});
    auto loaded = world->content().LoadText(kRoadJson, "road.json");
    if (!loaded.value) ADD_FAILURE() << loaded.error;
    world->Copy(loaded.value);
  }

  template <class T>
  T& Get(std::string_view name) {
    GameObject* o = world->FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return Require(o ? o->GetComponent<T>() : nullptr);
  }
  MyGameManager& match() { return Get<MyGameManager>("Match"); }
  KillRecorder& recorder() { return Get<KillRecorder>("Battle"); }
  AIYedek& builder(Team t) {
    return Get<AIYedek>(t == Team::Purple ? "PurpleBuilder" : "YellowBuilder");
  }
  AIManager& record(Team t) {
    return Get<AIManager>(t == Team::Purple ? "PurpleRecord" : "YellowRecord");
  }
  Node& road(Team t) {
    return (t == Team::Purple ? match().purpleToYellowRoad : match().yellowToPurpleRoad)->node();
  }
  Vec3 meetingPoint() { return match().purpleToYellowFP->node().position(); }
  std::vector<ObjectRef>& troops(Team t) {
    return t == Team::Purple ? match().purpleToYellowTroops : match().yellowToPurpleTroops;
  }
  std::string baseMaterial(Team t) {
    GameObject& base = (t == Team::Purple ? match().purpleBase : match().yellowBase).Get();
    return Require(base.GetComponent<MeshRenderer>()).material.name;
  }

  // A soldier of the game's own template, sent down the road as a spare builder would.
  CornermanManager& Send(Team t, const Vec3& at, int life) {
    auto loaded = world->content().LoadTemplate(t == Team::Purple ? "prefabs/soldier_purple"
                                                                  : "prefabs/soldier_yellow");
    EXPECT_TRUE(loaded.value) << loaded.error;
    ObjectRef o = world->Copy(loaded.value, at, Quat::Identity());
    CornermanManager& s = Require(SoldierOf(*o));
    s.life = life;
    troops(t).push_back(o);
    return s;
  }
  int kills() { return recorder().purpleKills + recorder().yellowKills; }
  // Runs until the kill count reaches `n` (or a minute has passed).
  bool RunUntilKills(int n) {
    double until = world->time().time + 60;
    while (kills() < n && world->time().time < until)
      world->Tick(1.0 / 60);
    return kills() >= n;
  }
  void RunFor(double seconds) { test::TickFor(*world, seconds); }

  std::unique_ptr<World> world;
};

TEST(KillRecorder, TroopsMarchToTheMeetingPointOnlyWhileTheMatchRuns) {
  RoadFixture f;
  f.match().gameState = GameState::None;
  CornermanManager& p = f.Send(Team::Purple, {0, 0, -6}, 3);
  f.RunFor(1);
  EXPECT_FLOAT_EQ(p.node().position().z, -6);
  f.match().gameState = GameState::Start;
  f.RunFor(0.5);
  EXPECT_NEAR(p.node().position().z, -6 + 2.5, 0.1);  // five units a second
  f.RunFor(2);
  EXPECT_TRUE(ApproxEqual(p.node().position(), f.meetingPoint()));
  EXPECT_EQ(f.kills(), 0);
}

struct KillCase {
  const char* name;
  Team winner;
  float purpleRoad, yellowRoad, meetingZ;  // after the kill
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class KillOnTheRoad : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillOnTheRoad, MovesTheMeetingPointTowardsTheLosersBase) {
  const KillCase& c = GetParam();
  RoadFixture f;
  Team loser = c.winner == Team::Purple ? Team::Yellow : Team::Purple;
  // The winner can take every blow; the loser falls to the first one that lands on it.
  CornermanManager& w = f.Send(c.winner, {0, 0, c.winner == Team::Purple ? -1.5f : 1.5f}, 1000);
  CornermanManager& l = f.Send(loser, {0, 0, loser == Team::Purple ? -1.5f : 1.5f}, 1);
  ObjectRef fallen = l.gameObject().ref();
  ObjectRef survivor = w.gameObject().ref();
  ASSERT_TRUE(f.RunUntilKills(1));
  // The event went through the capture step, which cleared it.
  EXPECT_EQ(f.match().whoKilledWho, WhoKilledWho::None);
  EXPECT_EQ(c.winner == Team::Purple ? f.recorder().purpleKills : f.recorder().yellowKills, 1);
  EXPECT_FLOAT_EQ(f.road(Team::Purple).localScale().x, c.purpleRoad);
  EXPECT_FLOAT_EQ(f.road(Team::Yellow).localScale().x, c.yellowRoad);
  EXPECT_NEAR(f.meetingPoint().z, c.meetingZ, 1e-4);
  EXPECT_TRUE(f.troops(loser).empty());
  f.RunFor(2);
  EXPECT_FALSE(fallen);
  // The winner walks on to the new meeting point and waits there.
  ASSERT_TRUE(survivor);
  EXPECT_TRUE(ApproxEqual(survivor->node().position(), f.meetingPoint()));
  EXPECT_EQ(f.troops(c.winner).size(), 1u);
  EXPECT_FALSE(f.match().yellowCapturedPurple || f.match().purpleCapturedYellowBase);
}

INSTANTIATE_TEST_SUITE_P(
    KillRecorder, KillOnTheRoad,
    ::testing::Values(KillCase{"YellowKillsPurple", Team::Yellow, 2.5f, 7.5f, -2.5f},
                      KillCase{"PurpleKillsYellow", Team::Purple, 7.5f, 2.5f, 2.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct CaptureCase {
  const char* name;
  Team winner;
  float roadLength;  // both roads
  int killsToCapture;
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
  *os << c.name;
}

class CaptureOnTheRoad : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureOnTheRoad, TheLosersBaseFallsWhenItsRoadRunsOut) {
  const CaptureCase& c = GetParam();
  RoadFixture f;
  Team loser = c.winner == Team::Purple ? Team::Yellow : Team::Purple;
  for (Team t : {Team::Purple, Team::Yellow}) {
    Node& r = f.road(t);
    r.SetLocalScale({c.roadLength, 0.02f, 2});
    r.SetPosition({0, 0, (t == Team::Purple ? -1 : 1) * c.roadLength / 2});
  }
  auto captured = [&] {
    return c.winner == Team::Purple ? f.match().purpleCapturedYellowBase
                                    : f.match().yellowCapturedPurple;
  };
  f.Send(c.winner, f.meetingPoint(), 1000);
  for (int k = 1; k <= c.killsToCapture; ++k) {
    EXPECT_FALSE(captured()) << "before kill " << k;
    // Each new loser is sent to where the meeting point now is.
    f.Send(loser, f.meetingPoint() + Vec3{0, 0, loser == Team::Purple ? -1.0f : 1.0f}, 1);
    ASSERT_TRUE(f.RunUntilKills(k));
  }
  EXPECT_TRUE(captured());
  EXPECT_FALSE(f.road(loser).gameObject().activeSelf());
  EXPECT_EQ(f.baseMaterial(loser), c.winner == Team::Purple ? "basePurple" : "baseYellow");
  EXPECT_EQ(f.record(c.winner).numOfSpawnPoints, 2);
  EXPECT_EQ(f.builder(c.winner).numOfSpawnPoints, 2);
  EXPECT_EQ(f.builder(loser).numOfSpawnPoints, 1);
  EXPECT_FLOAT_EQ(f.road(c.winner).localScale().x, c.roadLength + 2.5f * float(c.killsToCapture));

  // Another kill of the same kind changes nothing and stays pending; the builder keeps its two
  // spawn points rather than gaining a third.
  f.Send(loser, f.meetingPoint() + Vec3{0, 0, loser == Team::Purple ? -1.0f : 1.0f}, 1);
  ASSERT_TRUE(f.RunUntilKills(c.killsToCapture + 1));
  EXPECT_EQ(f.match().whoKilledWho, c.winner == Team::Purple ? WhoKilledWho::PurpleKilledYellow
                                                             : WhoKilledWho::YellowKilledPurple);
  EXPECT_FLOAT_EQ(f.road(c.winner).localScale().x, c.roadLength + 2.5f * float(c.killsToCapture));
  EXPECT_EQ(f.builder(c.winner).numOfSpawnPoints, 2);
}

INSTANTIATE_TEST_SUITE_P(
    KillRecorder, CaptureOnTheRoad,
    ::testing::Values(CaptureCase{"PurpleTakesYellowOnTheSecondKill", Team::Purple, 5, 2},
                      CaptureCase{"YellowTakesPurpleOnTheSecondKill", Team::Yellow, 5, 2},
                      CaptureCase{"ALongerRoadHoldsOutForAThirdKill", Team::Purple, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KillRecorder, OneDeathIsOneKillHoweverTheListsHoldIt) {
  RoadFixture f;
  LogCapture log;
  CornermanManager& p = f.Send(Team::Purple, {0, 0, -1}, 1000);
  // A yellow soldier gone before it could fight, one listed twice, one with no life left.
  CornermanManager& gone = f.Send(Team::Yellow, {0, 0, 1}, 3);
  f.world->Destroy(gone.gameObject().ref());
  f.RunFor(0.1);
  CornermanManager& twice = f.Send(Team::Yellow, {0, 0, 1}, 1);
  f.troops(Team::Yellow).push_back(twice.gameObject().ref());
  CornermanManager& spent = f.Send(Team::Yellow, {0, 0, 4}, 0);
  Vec3 spentAt = spent.node().position();
  ASSERT_TRUE(f.RunUntilKills(1));
  f.RunFor(3);
  EXPECT_EQ(f.kills(), 1);
  EXPECT_FLOAT_EQ(f.road(Team::Yellow).localScale().x, 2.5f);
  EXPECT_TRUE(f.troops(Team::Yellow).empty());
  // The soldier without life is no fighter: it neither marched nor was fought.
  EXPECT_TRUE(ApproxEqual(spent.node().position(), spentAt));
  EXPECT_EQ(spent.life, 0);
  EXPECT_TRUE(ApproxEqual(p.node().position(), f.meetingPoint()));
  EXPECT_FALSE(log.Contains("KillRecorder"));
}

TEST(KillRecorder, EqualSoldiersFightItOutByTheSeed) {
  // The same seed gives the same battle; across seeds both sides win some.
  auto winner = [](uint64_t seed) {
    RoadFixture f(seed);
    f.Send(Team::Purple, {0, 0, -1}, 3);
    f.Send(Team::Yellow, {0, 0, 1}, 3);
    EXPECT_TRUE(f.RunUntilKills(1));
    return f.recorder().purpleKills == 1 ? Team::Purple : Team::Yellow;
  };
  int purpleWins = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Team w = winner(seed);
    EXPECT_EQ(winner(seed), w) << seed;
    purpleWins += w == Team::Purple;
  }
  EXPECT_GT(purpleWins, 0);
  EXPECT_LT(purpleWins, 12);
}

}  // namespace
}  // namespace kale
