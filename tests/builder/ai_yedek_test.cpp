// The spare builder on a small field of its own, read from a fixture file: five towers on a real
// navigation mesh, a home, two spawn points, the builders of the four teams with their pads, and a
// soldier template. The game's animator drives the chopping (its chop clip strikes, the chop
// feedback's completion takes the bricks off), as on a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "builder/ai_manager.h"
#include "builder/ai_yedek.h"
#include "castle/tower.h"
#include "combat/cornerman_manager.h"
#include "engine/animation/animator.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/feedback_player.h"
#include "engine/packages/weapon_trail.h"
#include "engine/ui/canvas_group.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

// The field, from tests/fixtures/castle/spare_builder.json: its towers and the spare builder's
// brick groups on its back.
constexpr int kTowers = 5;
// The back has slots 0 to 26, one for each brick group, so a full load is 27 groups and pays for
// nine passes of three.
constexpr int kGroups = 27;

std::string SceneJson() {
  // A failed read is not reported here; the caller gets text either way, and SetUp checks the
  // result of the load.
  return ReadFile(std::filesystem::path(KALE_TEST_FIXTURES) / "castle" / "spare_builder.json")
      .value_or("");
}

// Each test gets a fresh world with the field loaded into it. The tests write the builder's and
// the match's public fields to reach the moment they want, start a routine or call a method, tick
// the world and then read the same fields back.
class SpareBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<World>(WorldConfig{KALE_CONTENT_DIR, {}, 7});
    auto loaded = world->content().LoadText(SceneJson(), "spare_builder.json");
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use match and
    // spare without checking them for null.
    ASSERT_TRUE(loaded.value) << loaded.error;
    world->Copy(loaded.value);
    match = world->FindObjectOfType<MyGameManager>();
    spare = world->FindObjectOfType<AIYedek>();
    ASSERT_TRUE(match && spare);
    test::TickFrames(*world, 2);  // the towers keep their bricks on their first frame
  }
  void TearDown() override {
    // TearDown runs while the world still exists, so this covers what was logged during loading
    // and during the test itself. An error in the log fails a test whose own expectations all
    // held.
    for (const LogEntry& e : log.entries())
      EXPECT_NE(e.level, LogLevel::Error) << e.text;
  }

  void RunFor(double seconds) { test::TickFor(*world, seconds); }
  template <class Done>
  bool RunUntil(Done done, double seconds) {
    // The condition is tested before each frame of 1/60 s, so one that already holds costs no
    // tick, and the run stops in the very frame it first becomes true. Callers rely on that to see
    // states that a later frame may change. A limit of 1.5 s allows about 90 frames.
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      if (done()) return true;
      world->Tick(1.0 / 60);
    }
    // The last tick may be the one that fulfils the condition, so it is asked once more after the
    // time is up.
    return done();
  }
  GameObject& Named(std::string_view name) {
    GameObject* o = world->FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  Tower& TowerAt(size_t i) {
    // The index counts in the list of towers still standing, which shrinks when one falls: after
    // tower 1 is gone, index 1 means the tower that followed it. Take the reference before the
    // chop if the same tower is needed afterwards. An index past the end throws.
    return *spare->collectibleTowersTransform.at(i)->GetComponent<Tower>();
  }
  std::vector<int> ListedIds() {
    // IDs come out in list order, so a comparison also checks the order. The untouched field lists
    // 10, 11, 12, 13, 14.
    std::vector<int> ids;
    for (const ObjectRef& t : spare->collectibleTowersTransform)
      ids.push_back(t->GetComponent<Tower>()->ID);
    return ids;
  }
  // Puts `groups` brick groups on the back, as that many strikes would.
  void Carry(int groups) {
    // The shown groups and the count are separate state, and both have to be set for a load that
    // looks like a real one. Tests that set only collectedBricks get a back with nothing to
    // unload. More groups than the back has slots would throw at the lookup.
    for (int g = 0; g < groups; ++g) {
      GameObject& group = spare->collectedBricksBehind.at(size_t(g)).Get();
      group.SetActive(true);
      // A brick has an active flag of its own, which switching on its group does not change, so
      // the bricks are switched on one by one.
      for (GameObject* brick : group.node().children())
        brick->SetActive(true);
    }
    spare->collectedBricks = groups;
  }
  // Whether any group is still on the back, or any brick of the first `carried` groups.
  bool AnyGroupShown(int carried) {
    // The group flags are checked on the whole back, but the brick flags only in the groups that
    // Carry filled. Bricks in the other groups were never switched on by the test, so their flags
    // say nothing about the unloading.
    for (size_t g = 0; g < spare->collectedBricksBehind.size(); ++g) {
      GameObject& group = spare->collectedBricksBehind[g].Get();
      if (group.activeSelf()) return true;
      for (GameObject* brick : group.node().children())
        if (int(g) < carried && brick->activeSelf()) return true;
    }
    return false;
  }
  // The soldiers made so far, in the order they were made.
  std::vector<CornermanManager*> Made() {
    std::vector<CornermanManager*> made;
    GameObject& source = Named("SoldierTemplate");
    // The template carries the same component as the soldiers made from it, so it is left out by
    // comparing addresses.
    for (const auto& o : world->objects())
      if (CornermanManager* s = SoldierOf(*o); s && o.get() != &source) made.push_back(s);
    return made;
  }

  // Declared before the world, so it is built first and destroyed last, and it is already
  // capturing when SetUp creates the world.
  LogCapture log;
  std::unique_ptr<World> world;
  // Both pointers refer to components inside the world, which owns them; they must not be used
  // once the world is gone.
  MyGameManager* match = nullptr;
  AIYedek* spare = nullptr;
};

// One full round with nothing called by hand: starting the match is enough for the builder to pick
// a tower, walk there, chop it down and leave the Collect state.
TEST_F(SpareBuilder, WalksToATowerChopsItDownInThreeStrikesAndTurnsAway) {
  // Set up for regrowth, standing still until the match runs.
  EXPECT_EQ(spare->collectibleTowers_base, spare->collectibleTowers);
  EXPECT_EQ(spare->collectibleTowersTransform_base, spare->collectibleTowersTransform);
  NavAgent& agent = *spare->navMeshAgent;
  // With the match not yet started, a second and a half of frames must neither switch on the agent
  // nor pick a tower.
  RunFor(1.5);
  EXPECT_FALSE(agent.enabled());
  EXPECT_EQ(spare->shuffleTowers, 0);

  match->gameState = GameState::Start;
  ASSERT_TRUE(RunUntil([&] { return spare->playState == PlayState::Collect; }, 10));
  // The test does not assume which tower gets picked; it reads the choice and follows it. The
  // tower and its walk-to point are kept now because the fall removes both from the lists, after
  // which this index means another tower.
  size_t chosen = size_t(spare->selectedTower);
  ObjectRef tower = spare->collectibleTowersTransform[chosen];
  Vec3 spot = spare->collectibleTowers[chosen]->node().position();
  EXPECT_EQ(spare->selectedTowerArchive, std::vector<int>{TowerAt(chosen).ID});
  EXPECT_TRUE(spare->arrived);
  // Squared distances are compared, so the bound of 0.04 means within 0.2 units of the walk-to
  // point.
  EXPECT_LT(SqrDistance(spare->node().position(), spot), 0.2f * 0.2f);
  EXPECT_FLOAT_EQ(agent.radius, 0.5f);
  EXPECT_TRUE(spare->animator->GetBool("chop"));
  EXPECT_FALSE(spare->animator->GetBool("walk"));
  EXPECT_TRUE(spare->SimpleTrail->isActive());

  // The chop clip strikes; each counted strike's feedback takes five bricks off.
  ASSERT_TRUE(RunUntil([&] { return spare->playState != PlayState::Collect; }, 6));
  // The fall takes the tower out of the lists and switches it off, but the object stays in the
  // world, so its record can still be read.
  Tower& record = *tower->GetComponent<Tower>();
  EXPECT_EQ(record.life, 0);
  EXPECT_TRUE(record.bricks.empty());
  // bricks is emptied by the strikes while bricks_base keeps the whole set, which is what a
  // regrown tower gets its bricks back from.
  for (const ObjectRef& brick : record.bricks_base)
    EXPECT_FALSE(brick->activeSelf());
  EXPECT_FALSE(tower->activeSelf());
  EXPECT_EQ(spare->ChopFeedBack->scaleTarget, tower);
  EXPECT_EQ(spare->collectedBricks, 3);
  // Three strikes fill slots 0, 1 and 2; slot 3 is checked to show that no strike filled two.
  for (int g = 0; g < 4; ++g)
    EXPECT_EQ(spare->collectedBricksBehind[size_t(g)]->activeSelf(), g < 3) << g;
  ASSERT_EQ(spare->collectibleTowersTransform.size(), size_t(kTowers - 1));
  ASSERT_EQ(spare->collectibleTowers.size(), size_t(kTowers - 1));
  for (size_t i = 0; i < spare->collectibleTowersTransform.size(); ++i) {
    EXPECT_NE(spare->collectibleTowersTransform[i], tower);
    // The walk-to points stay paired with their towers.
    Vec3 t = spare->collectibleTowersTransform[i]->node().position();
    EXPECT_FLOAT_EQ(spare->collectibleTowers[i]->node().position().x, t.x);
  }
  EXPECT_FALSE(spare->SimpleTrail->isActive());
  // Both ways on are accepted, home or to the next tower, since this test is only about the
  // chopping having ended.
  EXPECT_TRUE(spare->playState == PlayState::BackToBase ||
              spare->playState == PlayState::GoToCollect);
  EXPECT_EQ(spare->calculateDelay, 0);
  EXPECT_EQ(spare->shuffleTowers, 0);
  EXPECT_FALSE(spare->arrived);
}

// load is the number of groups on the back at the start of the walk home, and soldiers how many
// the unloading must make.
struct TripCase {
  int load;
  size_t soldiers;
};

// GoogleTest finds this by argument-dependent lookup and prints the text in a failure message in
// place of the raw bytes of the struct.
void PrintTo(const TripCase& c, std::ostream* os) {
  *os << c.load << " groups";
}

// WithParamInterface adds GetParam to a fixture that already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class SpareHomeTrips : public SpareBuilder, public ::testing::WithParamInterface<TripCase> {};

TEST_P(SpareHomeTrips, WalksHomeUnloadsAndSetsOutAgain) {
  Carry(GetParam().load);
  // The state is set before the match starts, so the first running frames already belong to the
  // walk home and no tower is picked first.
  spare->playState = PlayState::BackToBase;
  match->gameState = GameState::Start;
  ASSERT_TRUE(RunUntil([&] { return spare->playState != PlayState::BackToBase; }, 10));
  Vec3 home = Named("Home").node().position();
  EXPECT_LT(SqrDistance(spare->node().position(), home), 0.2f * 0.2f);
  EXPECT_TRUE(spare->animator->GetBool("idle"));
  EXPECT_FALSE(spare->animator->GetBool("walk"));
  if (GetParam().load > 0) {
    // The back empties a brick every 0.1 s.
    EXPECT_EQ(spare->playState, PlayState::FillBase);
    EXPECT_TRUE(spare->arrived);
    ASSERT_TRUE(RunUntil([&] { return spare->playState != PlayState::FillBase; }, 5));
  }
  // An empty back ends the unloading at once; the builder is not left waiting at home.
  EXPECT_EQ(spare->playState, PlayState::GoToCollect);
  EXPECT_FALSE(spare->arrived);
  EXPECT_EQ(spare->collectedBricks, 0);
  EXPECT_FALSE(AnyGroupShown(GetParam().load));
  EXPECT_EQ(Made().size(), GetParam().soldiers);
  // A shuffleTowers other than zero shows that the next tower has been picked. The archive then
  // holds exactly one ID, because this test skipped the earlier pick.
  ASSERT_TRUE(RunUntil([&] { return spare->shuffleTowers != 0; }, 1.5));
  EXPECT_EQ(spare->selectedTowerArchive.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Loads, SpareHomeTrips, ::testing::Values(TripCase{3, 1}, TripCase{0, 0}));

// Three groups buy one pass and the rest of the division is lost: 5 groups make one soldier, 8
// make two. running chooses between a match in progress and one already won.
struct DeliveryCase {
  int load;
  bool running;
  size_t soldiers;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) {
  *os << c.load << " groups" << (c.running ? "" : " after the match");
}

class SpareDeliveries : public SpareBuilder, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(SpareDeliveries, EveryThreeGroupsMakeOnePass) {
  const DeliveryCase& c = GetParam();
  match->gameState = c.running ? GameState::Start : GameState::Win;
  Carry(c.load);
  // These two fields are what the walk home leaves behind on arrival, so the unloading can be
  // tested without the walk.
  spare->playState = PlayState::FillBase;
  spare->arrived = true;
  spare->StartRoutine("FillBase");
  // This allows 0.1 s for each group and 0.2 s to spare: 0.2 s for an empty back, 2.9 s for 27
  // groups.
  RunFor(0.1 * c.load + 0.2);
  EXPECT_FALSE(AnyGroupShown(c.load));
  // Checked in both branches: a load of six groups still makes its two soldiers after the match,
  // although the count and the state are then left alone.
  EXPECT_EQ(Made().size(), c.soldiers);
  if (c.running) {
    EXPECT_EQ(spare->collectedBricks, 0);
    EXPECT_EQ(spare->playState, PlayState::GoToCollect);
    EXPECT_FALSE(spare->arrived);
  } else {
    // After the match the load and the state stay as they were.
    EXPECT_EQ(spare->collectedBricks, c.load);
    EXPECT_EQ(spare->playState, PlayState::FillBase);
    EXPECT_TRUE(spare->arrived);
  }
}

INSTANTIATE_TEST_SUITE_P(Loads, SpareDeliveries,
                         ::testing::Values(DeliveryCase{0, true, 0}, DeliveryCase{2, true, 0},
                                           DeliveryCase{3, true, 1}, DeliveryCase{5, true, 1},
                                           DeliveryCase{6, true, 2}, DeliveryCase{8, true, 2},
                                           DeliveryCase{27, true, 9}, DeliveryCase{6, false, 2}));

// ChopTower is called directly, without the animator's chop clip, so the effect of each strike can
// be checked on its own.
TEST_F(SpareBuilder, StrikesTakeFiveBricksEachAndTheThirdFellsTheTower) {
  match->gameState = GameState::Start;
  spare->playState = PlayState::Collect;
  spare->selectedTower = 1;
  ObjectRef tower = spare->collectibleTowersTransform[1];
  // The reference is to the component on the tower, not to an entry of the list, so it stays good
  // after the third strike takes the tower off the list.
  Tower& record = TowerAt(1);
  for (int strike = 1; strike <= 3; ++strike) {
    spare->ChopTower();
    // Life drops within the call itself; the bricks and the carried groups follow when the
    // feedback completes, which is why the frames are run before those are checked.
    EXPECT_EQ(record.life, 3 - strike);
    EXPECT_TRUE(spare->ChopFeedBack->isPlaying());
    // Stop in the frame the tower falls, before a walk away could hide the display.
    if (strike < 3)
      RunFor(0.6);
    else
      ASSERT_TRUE(RunUntil([&] { return !tower->activeSelf(); }, 1));
    // The tower starts with 15 bricks, so 10, 5 and 0 are left after the three strikes.
    EXPECT_EQ(record.bricks.size(), size_t(15 - 5 * strike));
    EXPECT_EQ(spare->collectedBricks, strike);
    EXPECT_TRUE(spare->collectedBricksBehind[size_t(strike - 1)]->activeSelf());
    ASSERT_EQ(spare->brickImages.size(), 5u);
    for (const NodeRef& icon : spare->brickImages)
      EXPECT_FLOAT_EQ(icon->GetComponent<CanvasGroup>()->alpha, 1.0f);
    // The count label comes with the strike that completes three groups.
    EXPECT_EQ(spare->textNum, strike == 3 ? 1 : 0);
  }
  EXPECT_FALSE(tower->activeSelf());
  // Index 1 held the tower with ID 11; the others keep their order.
  EXPECT_EQ(ListedIds(), (std::vector<int>{10, 12, 13, 14}));
  EXPECT_NE(spare->playState, PlayState::Collect);

  ObjectRef label = spare->text;
  ASSERT_TRUE(label && label->activeSelf());
  // Called by hand to check the hiding at once: the label goes off, its number returns to zero and
  // the five icons become transparent.
  spare->CanvasGrp();
  EXPECT_FALSE(label->activeSelf());
  EXPECT_EQ(spare->textNum, 0);
  for (const NodeRef& icon : spare->brickImages)
    EXPECT_FLOAT_EQ(icon->GetComponent<CanvasGroup>()->alpha, 0.0f);

  // A tower without life left takes no strike.
  RunFor(0.3);
  spare->selectedTower = 0;
  TowerAt(0).life = 0;
  spare->ChopTower();
  // The frames run beforehand let the third strike's feedback end, so a playing feedback here
  // could only come from the refused strike.
  EXPECT_FALSE(spare->ChopFeedBack->isPlaying());
  EXPECT_EQ(TowerAt(0).life, 0);
}

// Carried groups before and after a single strike.
struct FullBackCase {
  int before;
  int after;
};

void PrintTo(const FullBackCase& c, std::ostream* os) {
  *os << c.before << " groups carried";
}

class SpareFullBack : public SpareBuilder, public ::testing::WithParamInterface<FullBackCase> {};

TEST_P(SpareFullBack, TheCarriedCountStopsAtTwentySevenAndTheTowerStillFalls) {
  match->gameState = GameState::Start;
  spare->playState = PlayState::Collect;
  Carry(GetParam().before);
  spare->selectedTower = 2;
  ObjectRef tower = spare->collectibleTowersTransform[2];
  // With one life left, a single strike fells the tower, so the full back and the fall meet in the
  // same strike.
  TowerAt(2).life = 1;
  spare->ChopTower();
  RunFor(0.6);
  EXPECT_EQ(spare->collectedBricks, GetParam().after);
  // Checks the whole back, so the shown groups must match the count exactly. With 27 carried the
  // strike adds nothing, as slot 27 does not exist.
  for (int g = 0; g < kGroups; ++g)
    EXPECT_EQ(spare->collectedBricksBehind[size_t(g)]->activeSelf(), g < GetParam().after) << g;
  EXPECT_FALSE(tower->activeSelf());
  EXPECT_EQ(spare->collectibleTowersTransform.size(), size_t(kTowers - 1));
  EXPECT_NE(spare->playState, PlayState::Collect);
}

INSTANTIATE_TEST_SUITE_P(Loads, SpareFullBack,
                         ::testing::Values(FullBackCase{25, 26}, FullBackCase{26, 27},
                                           FullBackCase{27, 27}));

// Which node a soldier was made under, how it came out, and where it was listed.
enum class Troops { None, PurpleToYellow, YellowToPurple };

// at names the node that must be the soldier's parent. placed tells whether the soldier also
// stands at that node or still at the template's position; the unplaced ones are those that start
// the corner feedback.
struct Soldier {
  const char* at;
  bool placed;
  FightWhom fightWhom;
  int life;
  int id;
  Troops troops;
};

// One pass for one team: the inputs, the soldiers expected in the order they are made, and the
// nodes that the builder's two spawn point fields must refer to afterwards, since a pass can
// redirect them.
struct TableCase {
  const char* name;
  MidMan team;
  int spawnPoints;
  // Capture flags: pY pB pG for purple's, yP yG yB for yellow's.
  std::vector<std::string> captured;
  std::vector<Soldier> made;
  const char* spawnPointAfter;
  const char* spawnPoint2After;
};

void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.name;
}

class SpareSoldierTable : public SpareBuilder, public ::testing::WithParamInterface<TableCase> {};

TEST_P(SpareSoldierTable, OnePassMakesTheSoldiersTheCapturedBasesCallFor) {
  const TableCase& c = GetParam();
  // All six flags are assigned from the list, so a flag a case does not name is false whatever the
  // fixture file holds.
  auto has = [&](const char* flag) {
    return std::find(c.captured.begin(), c.captured.end(), flag) != c.captured.end();
  };
  match->purpleCapturedYellowBase = has("pY");
  match->purpleCapturedBlueBase = has("pB");
  match->purpleCapturedGreenBase = has("pG");
  match->yellowCapturedPurple = has("yP");
  match->yellowCapturedGreen = has("yG");
  match->yellowCapturedBlue = has("yB");
  match->gameState = GameState::Start;
  spare->midMan = c.team;
  spare->numOfSpawnPoints = c.spawnPoints;
  spare->collectedBricks = 3;  // nothing shown on the back: the pass comes at once
  // The routine runs up to its first wait inside this call, and with nothing to unload that
  // already includes the pass. That is why the soldiers are checked without a tick.
  spare->StartRoutine("FillBase");

  std::vector<CornermanManager*> made = Made();
  // Fatal on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(made.size(), c.made.size());
  Vec3 templateAt = Named("SoldierTemplate").node().position();
  for (size_t i = 0; i < made.size(); ++i) {
    const Soldier& want = c.made[i];
    CornermanManager& s = *made[i];
    SCOPED_TRACE(i);
    GameObject& at = Named(want.at);
    EXPECT_EQ(s.node().parent(), &at);
    Vec3 expected = want.placed ? at.node().position() : templateAt;
    EXPECT_LT(SqrDistance(s.node().position(), expected), 1e-6f);
    EXPECT_EQ(s.fightWhom, want.fightWhom);
    EXPECT_EQ(s.life, want.life);
    // In the cases with two soldiers both have ID 1, as each spawn point counts its own soldiers.
    EXPECT_EQ(s.ID, want.id);
    EXPECT_EQ(s.creepType, CreepType::Melee);
    EXPECT_FALSE(s.aIManager);
    auto listed = [&](const std::vector<ObjectRef>& troops) {
      return std::find(troops.begin(), troops.end(), s.gameObject().ref()) != troops.end();
    };
    // Both lists are checked for every soldier, so one that lands in the wrong list fails as well
    // as one that is missing from the right one.
    EXPECT_EQ(listed(match->purpleToYellowTroops), want.troops == Troops::PurpleToYellow);
    EXPECT_EQ(listed(match->yellowToPurpleTroops), want.troops == Troops::YellowToPurple);
    // A soldier made alone is greeted by the corner feedback.
    if (!want.placed) {
      EXPECT_EQ(spare->cornerFeedback->scaleTarget, s.gameObject().ref());
      EXPECT_TRUE(spare->cornerFeedback->isPlaying());
    }
  }
  if (made.empty()) {
    EXPECT_FALSE(spare->cornerFeedback->isPlaying());
  }
  EXPECT_EQ(spare->spawnPoint, Named(c.spawnPointAfter).ref());
  EXPECT_EQ(spare->spawnPoint2, Named(c.spawnPoint2After).ref());
  // The load is used up even when the captured bases call for no soldier.
  EXPECT_EQ(spare->collectedBricks, 0);
}

using FW = FightWhom;
constexpr Troops P2Y = Troops::PurpleToYellow;
constexpr Troops Y2P = Troops::YellowToPurple;
constexpr Troops NoList = Troops::None;

// To read a case, take PurpleTwoYellowBlue: with the yellow and blue bases captured, the first
// soldier appears at BlueRanged with 4 life, the second at YellowMelee with 3, both against green,
// and the spawn point fields end at YellowMelee and BlueRanged. An empty list of soldiers means
// the pass makes none and leaves both spawn points as they were.
INSTANTIATE_TEST_SUITE_P(
    Teams, SpareSoldierTable,
    ::testing::Values(
        TableCase{"PurpleSingle",
                  MidMan::Purple,
                  1,
                  {"pY", "pB"},
                  {{"Spawn1", false, FW::Yellow, 3, 1, P2Y}},
                  "Spawn1",
                  "Spawn2"},
        TableCase{"PurpleTwoNoCapture", MidMan::Purple, 2, {}, {}, "Spawn1", "Spawn2"},
        TableCase{"PurpleTwoYellow",
                  MidMan::Purple,
                  2,
                  {"pY", "yP", "yG", "yB"},  // yellow's flags are not purple's business
                  {{"Spawn2", true, FW::Blue, 4, 1, NoList},
                   {"YellowMelee", true, FW::Green, 3, 1, NoList}},
                  "YellowMelee",
                  "Spawn2"},
        TableCase{"PurpleTwoYellowBlue",
                  MidMan::Purple,
                  2,
                  {"pY", "pB"},
                  {{"BlueRanged", true, FW::Green, 4, 1, NoList},
                   {"YellowMelee", true, FW::Green, 3, 1, NoList}},
                  "YellowMelee",
                  "BlueRanged"},
        TableCase{
            "PurpleTwoBlue",
            MidMan::Purple,
            2,
            {"pB"},
            {{"BlueMelee", true, FW::Green, 3, 1, NoList}, {"Spawn2", true, FW::Yellow, 3, 1, P2Y}},
            "BlueMelee",
            "Spawn2"},
        TableCase{"PurpleTwoYellowGreen", MidMan::Purple, 2, {"pY", "pG"}, {}, "Spawn1", "Spawn2"},
        TableCase{"PurpleTwoAll", MidMan::Purple, 2, {"pY", "pB", "pG"}, {}, "Spawn1", "Spawn2"},
        TableCase{"PurpleTwoGreen", MidMan::Purple, 2, {"pG"}, {}, "Spawn1", "Spawn2"},
        TableCase{"YellowSingle",
                  MidMan::Yellow,
                  1,
                  {"yP"},
                  {{"Spawn1", false, FW::None, 3, 1, Y2P}},  // the template's enemy
                  "Spawn1",
                  "Spawn2"},
        TableCase{"YellowTwoNoCapture", MidMan::Yellow, 2, {"pY"}, {}, "Spawn1", "Spawn2"},
        TableCase{"YellowTwoPurple",
                  MidMan::Yellow,
                  2,
                  {"yP"},
                  {{"PurpleRanged", true, FW::Blue, 3, 1, NoList},
                   {"Spawn1", true, FW::Green, 3, 1, NoList}},
                  "Spawn1",
                  "PurpleRanged"},
        TableCase{"YellowTwoPurpleGreen",
                  MidMan::Yellow,
                  2,
                  {"yP", "yG"},
                  {{"PurpleRanged", true, FW::Blue, 3, 1, NoList},
                   {"GreenMelee", true, FW::Blue, 3, 1, NoList}},
                  "GreenMelee",
                  "PurpleRanged"},
        TableCase{
            "YellowTwoGreen",
            MidMan::Yellow,
            2,
            {"yG"},
            {{"GreenMelee", true, FW::Blue, 3, 1, NoList}, {"Spawn2", true, FW::Purple, 3, 1, Y2P}},
            "GreenMelee",
            "Spawn2"},
        TableCase{"YellowTwoPurpleBlue", MidMan::Yellow, 2, {"yP", "yB"}, {}, "Spawn1", "Spawn2"},
        TableCase{"YellowTwoBlue", MidMan::Yellow, 2, {"yB"}, {}, "Spawn1", "Spawn2"},
        TableCase{"GreenSingle",
                  MidMan::Green,
                  1,
                  {},
                  {{"Spawn1", false, FW::Blue, 3, 1, NoList}},
                  "Spawn1",
                  "Spawn2"},
        TableCase{"GreenTwo",
                  MidMan::Green,
                  2,
                  {"pY", "yP"},
                  {{"Spawn1", false, FW::Blue, 3, 1, NoList}},
                  "Spawn1",
                  "Spawn2"},
        TableCase{"Blue", MidMan::Player, 1, {"pY", "yP"}, {}, "Spawn1", "Spawn2"}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(SpareBuilder, PurplesSecondSpawnSoldiersGainLifeWithTheFirstThree) {
  match->gameState = GameState::Start;
  match->purpleCapturedYellowBase = true;
  spare->midMan = MidMan::Purple;
  spare->numOfSpawnPoints = 2;
  // Only the count is set, so there is nothing to unload and all five passes happen inside the
  // StartRoutine call, each making two soldiers.
  spare->collectedBricks = 15;  // five passes
  spare->StartRoutine("FillBase");
  std::vector<CornermanManager*> made = Made();
  ASSERT_EQ(made.size(), 10u);
  GameObject& second = Named("Spawn2");
  std::vector<int> lives, ids, firstIds;
  for (CornermanManager* s : made) {
    // The two soldiers of a pass are told apart by their parent node; only those under Spawn2 gain
    // life.
    if (s->node().parent() == &second) {
      lives.push_back(s->life);
      ids.push_back(s->ID);
    } else {
      EXPECT_EQ(s->life, 3);
      firstIds.push_back(s->ID);
    }
  }
  // The base life of 3 grows by one with each of the first three soldiers, to 4, 5 and 6, and then
  // stays at 6.
  EXPECT_EQ(lives, (std::vector<int>{4, 5, 6, 6, 6}));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(firstIds, (std::vector<int>{1, 2, 3, 4, 5}));
  // Each spawn point has its own counter, so ten soldiers leave both at 5 rather than one at 10.
  EXPECT_EQ(spare->cornermenID, 5);
  EXPECT_EQ(spare->cornermen2ID, 5);
}

// The archive lists the IDs of picked towers, in the order picked. listedAfter is the expected
// list of standing towers in order, and leftOver the archive entries that the regrowth did not
// use.
struct RegrowthCase {
  std::vector<int> archive;  // tower IDs
  int standing;              // towers left standing before the regrowth, from the last
  bool noBase;               // the builder kept no towers for regrowth
  std::vector<int> listedAfter;
  std::vector<int> leftOver;
};

void PrintTo(const RegrowthCase& c, std::ostream* os) {
  *os << "archive [";
  for (int id : c.archive)
    *os << " " << id;
  *os << " ], " << c.standing << " standing" << (c.noBase ? ", no towers kept" : "");
}

class SpareRegrowth : public SpareBuilder, public ::testing::WithParamInterface<RegrowthCase> {};

TEST_P(SpareRegrowth, ArchivedTowersComeBackWholeOneMatchPerTowerAndPass) {
  const RegrowthCase& c = GetParam();
  match->gameState = GameState::Start;
  spare->playState = PlayState::Collect;
  // Bring the first towers down as chopping would.
  while (int(spare->collectibleTowersTransform.size()) > c.standing) {
    // The tower is taken from the front, so 3 standing means that 10 and 11 are down. The
    // reference is to the object in the world and outlives the list entry erased below.
    GameObject& tower = spare->collectibleTowersTransform.front().Get();
    Tower& record = *tower.GetComponent<Tower>();
    for (const ObjectRef& brick : record.bricks)
      brick->SetActive(false);
    record.bricks.clear();
    record.life = 0;
    tower.SetActive(false);
    // Both lists lose the same index, because a tower and its walk-to point are paired by
    // position.
    spare->collectibleTowersTransform.erase(spare->collectibleTowersTransform.begin());
    spare->collectibleTowers.erase(spare->collectibleTowers.begin());
  }
  if (c.noBase) {
    // Without the kept lists the routine has no towers to compare with the archive, so nothing
    // regrows and the archive stays as it was.
    spare->collectibleTowers_base.clear();
    spare->collectibleTowersTransform_base.clear();
  }
  spare->selectedTowerArchive = c.archive;
  spare->StartRoutine("ReGrowTowers");
  // The regrowth waits one second: at 0.9 s the list must be unchanged, and the 0.2 s that follow
  // carry the run past the mark.
  RunFor(0.9);
  EXPECT_EQ(spare->collectibleTowersTransform.size(), size_t(c.standing));  // after one second
  RunFor(0.2);
  // Regrown towers are added at the end in the order of the kept towers, not of the archive: an
  // archive of 11, 10 gives 12, 13, 14, 10, 11.
  EXPECT_EQ(ListedIds(), c.listedAfter);
  EXPECT_EQ(spare->selectedTowerArchive, c.leftOver);
  ASSERT_EQ(spare->collectibleTowers.size(), spare->collectibleTowersTransform.size());
  for (size_t i = 0; i < spare->collectibleTowersTransform.size(); ++i) {
    GameObject& tower = spare->collectibleTowersTransform[i].Get();
    Tower& record = *tower.GetComponent<Tower>();
    EXPECT_TRUE(tower.activeSelf()) << record.ID;
    EXPECT_EQ(record.life, 3) << record.ID;
    // Comparing the vectors requires the same bricks in the same order, not just the same number.
    EXPECT_EQ(record.bricks, record.bricks_base) << record.ID;
    for (const ObjectRef& brick : record.bricks)
      EXPECT_TRUE(brick->activeSelf()) << record.ID;
    EXPECT_FLOAT_EQ(spare->collectibleTowers[i]->node().position().x, tower.node().position().x);
  }
  // The regrowth sends the builder on only when it had towers to look at and few were standing.
  bool moves = !c.noBase && c.standing <= 3;
  // An empty archive with three towers standing still sends the builder on, although nothing grew
  // back.
  EXPECT_EQ(spare->playState != PlayState::Collect, moves);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, SpareRegrowth,
    ::testing::Values(RegrowthCase{{}, 3, false, {12, 13, 14}, {}},
                      RegrowthCase{{10}, 3, false, {12, 13, 14, 10}, {}},
                      RegrowthCase{{11, 10}, 3, false, {12, 13, 14, 10, 11}, {}},
                      // Twice in a row: the second entry slips past and waits for next time.
                      RegrowthCase{{10, 10}, 3, false, {12, 13, 14, 10}, {10}},
                      RegrowthCase{{10, 10, 11}, 3, false, {12, 13, 14, 10, 11}, {10}},
                      // Four standing: too many for a regrowth.
                      RegrowthCase{{10}, 4, false, {11, 12, 13, 14}, {10}},
                      RegrowthCase{{10}, 3, true, {12, 13, 14}, {10}}));

}  // namespace
}  // namespace kale
