// The four-base map (level 5) on the shipped app scene: it loads through the level loader with
// every piece the capture rules and the spare builders use, and in play the purple and yellow
// builders send soldiers down their road until one base falls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "builder/ai_manager.h"
#include "builder/ai_yedek.h"
#include "combat/nexus.h"
#include "engine/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/mesh_renderer.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/kill_recorder.h"
#include "match/level.h"
#include "match/my_game_manager.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

class FourBaseMap : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsFile = std::filesystem::temp_directory_path() /
                   ("kale-four-base-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::filesystem::remove(settingsFile);
  }
  void TearDown() override {
    world.reset();  // its settings' writer finishes before the file goes
    std::filesystem::remove(settingsFile);
  }

  // The app as a phone starts it with level 5 stored.
  void Launch(uint64_t seed) {
    world.reset();  // the last app's saves are written before the file is written again
    Settings s(settingsFile);
    s.SetInt("level", 5);
    s.Save();
    world = std::make_unique<World>(WorldConfig{{}, settingsFile, seed});
    world->input().SetScreenSize(1080, 1920);
    ASSERT_TRUE(world->LoadSceneNow("1"));
  }
  void Start() {
    world->input().MouseButtonDown({540, 960});
    world->input().MouseButtonUp({540, 960});
    test::TickFrames(*world, 1, 0.02);
    ASSERT_EQ(match().gameState, GameState::Start);
  }
  MyGameManager& match() { return *world->FindObjectOfType<MyGameManager>(); }
  template <class T>
  T& Get(std::string_view name) {
    GameObject* o = world->FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return Require(o ? o->GetComponent<T>() : nullptr);
  }
  AIYedek& spare(std::string_view team) { return Get<AIYedek>(std::string(team) + "Builder"); }
  std::string material(const NodeRef& base) {
    return Require(base->GetComponent<MeshRenderer>()).material.name;
  }

  LogCapture log;
  std::filesystem::path settingsFile;
  std::unique_ptr<World> world;
};

TEST_F(FourBaseMap, LoadsAsLevelFiveWithEveryPieceTheCaptureRulesUse) {
  Launch(1);
  GameManager& gm = *world->FindObjectOfType<GameManager>();
  EXPECT_EQ(gm.currentLevel, 5);
  EXPECT_EQ(gm.level->name(), "Level5");
  EXPECT_FALSE(log.Contains("error")) << (log.entries().empty() ? "" : log.entries()[0].text);
  MyGameManager& m = match();
  EXPECT_TRUE(m.ready);

  // The builder records the capture step counts spawn points on never come alive: a live
  // AIManager would run a second builder's state machine.
  for (const Ref<AIManager>* rec : {&m.purpleAIManager, &m.yellowAIManager}) {
    ASSERT_TRUE(*rec);
    EXPECT_FALSE((*rec)->gameObject().activeInHierarchy());
    EXPECT_FALSE((*rec)->gameManager);
    EXPECT_EQ((*rec)->numOfSpawnPoints, 1);
    EXPECT_TRUE((*rec)->spawnPointMelee && (*rec)->spawnPointRanged);
  }
  EXPECT_EQ(m.purpleAIManager->midMan, MidMan::Purple);
  EXPECT_EQ(m.yellowAIManager->midMan, MidMan::Yellow);

  // Every road has its FP node, and the two roads of a pair meet at the same point.
  struct Pair {
    NodeRef road, fp, otherRoad, otherFp;
  };
  for (const Pair& p :
       {Pair{m.playerToPurpleRoad, m.playerToPurpleFP, m.purpleToPlayerRoad, m.purpleToPlayerFP},
        Pair{m.purpleToYellowRoad, m.purpleToYellowFP, m.yellowToPurpleRoad, m.yellowToPurpleFP},
        Pair{m.yellowToGreenRoad, m.yellowToGreenFP, m.greenToYellowRoad, m.greenToYellowFP},
        Pair{m.greenToPlayerRoad, m.greenToPlayerFP, m.playerToGreenRoad, m.playerToGreenFP}}) {
    ASSERT_TRUE(p.road && p.fp && p.otherRoad && p.otherFp);
    EXPECT_LT(Distance(p.fp->node().position(), p.otherFp->node().position()), 1e-3f)
        << p.road->name();
  }

  // The contested pair lies as the capture step assumes: a unit of x scale is a unit along
  // world z, purple towards negative z, and each road runs from its own base to the meeting
  // point.
  Node& pty = m.purpleToYellowRoad->node();
  Node& ytp = m.yellowToPurpleRoad->node();
  for (Node* road : {&pty, &ytp})
    EXPECT_TRUE(ApproxEqual(road->rotation() * Vec3{1, 0, 0}, Vec3{0, 0, 1}));
  float meeting = m.purpleToYellowFP->node().position().z;
  EXPECT_NEAR(pty.position().z + pty.localScale().x / 2, meeting, 1e-4);
  EXPECT_NEAR(ytp.position().z - ytp.localScale().x / 2, meeting, 1e-4);
  EXPECT_FLOAT_EQ(m.purpleToYellowRoadFlt, pty.localScale().x);
  Vec3 purpleBase = m.purpleBase->node().position();
  Vec3 yellowBase = m.yellowBase->node().position();
  EXPECT_LT(purpleBase.z, pty.position().z - pty.localScale().x / 2);
  EXPECT_GT(yellowBase.z, ytp.position().z + ytp.localScale().x / 2);
  EXPECT_EQ(material(m.purpleBase), "basePurple");
  EXPECT_EQ(material(m.yellowBase), "baseYellow");
  EXPECT_EQ(m.purpleBaseMat.name, "basePurple");
  EXPECT_EQ(m.yellowBaseMat.name, "baseYellow");
  EXPECT_TRUE(m.playerCornerManGO && m.greenCornerManGo && m.yellowCornerManGO &&
              m.purpleCornerManGO);

  // The two spare builders, each with its own towers, spawn points and soldiers.
  for (auto [team, mid] :
       {std::pair{"Purple", MidMan::Purple}, std::pair{"Yellow", MidMan::Yellow}}) {
    AIYedek& b = spare(team);
    EXPECT_EQ(b.midMan, mid);
    EXPECT_EQ(b.playState, PlayState::GoToCollect);
    EXPECT_FALSE(b.collectibleTowers.empty());
    EXPECT_EQ(b.collectibleTowersTransform.size(), b.collectibleTowers.size());
    EXPECT_TRUE(b.gameManager && b._base && b.spawnPoint && b.spawnPoint2 && b.cornerMan);
    EXPECT_FALSE(b.navMeshAgent->enabled());
  }
  KillRecorder& battle = *world->FindObjectOfType<KillRecorder>();
  EXPECT_EQ(&battle.purpleBuilder.Get(), &spare("Purple"));
  EXPECT_EQ(&battle.yellowBuilder.Get(), &spare("Yellow"));
}

TEST_F(FourBaseMap, TheBlueAndGreenMatchIsStillLostWhenThePlayerDoesNothing) {
  Launch(1);
  Start();
  double until = world->time().time + 120;
  while (match().gameState == GameState::Start && world->time().time < until)
    world->Tick(1.0 / 60);
  EXPECT_EQ(match().gameState, GameState::Lose);
}

TEST_F(FourBaseMap, TheSpareBuildersFightOverTheirRoadUntilABaseIsCaptured) {
  Launch(4);
  // Both main bases outlast the test, so the match runs on for as long as it takes.
  for (const char* base : {"BlueBase", "GreenBase"})
    Get<Nexus>(base).life = 1e6f;
  Start();
  MyGameManager& m = match();
  KillRecorder& battle = *world->FindObjectOfType<KillRecorder>();
  // Each kill moves the meeting point a step; a road is lost once it has no length left.
  constexpr float kRoadStep = 2.5f;
  int killsToCapture = int(std::ceil(m.purpleToYellowRoad->node().localScale().x / kRoadStep));
  ASSERT_FLOAT_EQ(m.yellowToPurpleRoad->node().localScale().x,
                  m.purpleToYellowRoad->node().localScale().x);
  double until = world->time().time + 120;
  while (!m.purpleCapturedYellowBase && !m.yellowCapturedPurple && world->time().time < until)
    world->Tick(1.0 / 60);
  double took = 120 - (until - world->time().time);
  ASSERT_TRUE(m.purpleCapturedYellowBase || m.yellowCapturedPurple) << "no capture in 120 s";
  EXPECT_EQ(m.gameState, GameState::Start);
  EXPECT_LT(took, 90);  // well inside a match: the spare builders' war is seen in play

  // Both builders delivered and made soldiers, and the kills were recorded on both sides.
  EXPECT_GT(spare("Purple").cornermenID, 0);
  EXPECT_GT(spare("Yellow").cornermenID, 0);
  bool purpleWon = m.purpleCapturedYellowBase;
  EXPECT_GE(purpleWon ? battle.purpleKills : battle.yellowKills, killsToCapture);
  // The road's length in kills net takes a base. Another duel that ends in the frame of the
  // capture still counts its kill, which the captured road no longer moves.
  EXPECT_GE((purpleWon ? battle.purpleKills - battle.yellowKills
                       : battle.yellowKills - battle.purpleKills),
            killsToCapture);
  EXPECT_EQ(material(purpleWon ? m.yellowBase : m.purpleBase),
            purpleWon ? "basePurple" : "baseYellow");
  EXPECT_FALSE((purpleWon ? m.yellowToPurpleRoad : m.purpleToYellowRoad)->activeSelf());
  EXPECT_EQ((purpleWon ? m.purpleAIManager : m.yellowAIManager)->numOfSpawnPoints, 2);
  EXPECT_EQ(spare(purpleWon ? "Purple" : "Yellow").numOfSpawnPoints, 2);
  EXPECT_EQ(spare(purpleWon ? "Yellow" : "Purple").numOfSpawnPoints, 1);
}

}  // namespace
}  // namespace kale
