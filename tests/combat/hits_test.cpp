// Blows on soldiers, soldiers' deaths with their team's count and label, and the release of a
// ranged soldier's next shot.
#include <gtest/gtest.h>

#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

// Two soldiers of the castle's making facing each other: the blue one strikes.
struct Duel {
  Battle battle;
  CornermanManager* striker;
  CornermanManager* struck;
  explicit Duel(int struckLife) {
    battle.castle(Side::Blue).OnFirstSoldiers();
    battle.castle(Side::Green).OnFirstSoldiers();
    striker = SoldierOf(*battle.builder(Side::Blue).creeps[0]);
    struck = SoldierOf(*battle.builder(Side::Green).creeps[2]);
    struck->life = struckLife;
    striker->target = struck->gameObject().ref();
  }
};

TEST(Hits, ABlowTakesOneLifeAndLetsTheStruckSoldierStrikeBack) {
  Duel duel(3);
  duel.striker->Hit();
  EXPECT_EQ(duel.struck->life, 2);
  EXPECT_TRUE(duel.struck->canAttack);
  EXPECT_EQ(duel.striker->target, duel.struck->gameObject().ref());
  EXPECT_EQ(duel.battle.builder(Side::Green).creeps.size(), 5u);
}

TEST(Hits, ABlowWakesEveryEnemyThatStandsInRangeWithTheStrikerAsItsTarget) {
  // The striker's list is one of its own making (the last green left out) or the one its search
  // of the greens gave it, shared with the roster.
  for (bool searched : {false, true}) {
    SCOPED_TRACE(searched ? "the searched list" : "a list of its own");
    Duel duel(3);
    Battle& battle = duel.battle;
    std::vector<ObjectRef>& greens = battle.builder(Side::Green).creeps;
    auto green = [&](int i) -> CornermanManager& { return *SoldierOf(*greens[size_t(i)]); };
    for (int i = 0; i < 5; ++i) {
      green(i).attackRange = i != 1;
      green(i).target = i == 3 ? ObjectRef() : duel.striker->gameObject().ref();
    }
    if (searched) {
      duel.striker->FindClosestEnemy(tags::kGreen);
      ASSERT_EQ(duel.striker->enemies.size(), greens.size());
    } else {
      duel.striker->enemies = SoldierList(std::vector<ObjectRef>(greens.begin(), greens.end() - 1));
    }
    duel.striker->Hit();
    EXPECT_TRUE(green(0).canAttack);
    EXPECT_FALSE(green(1).canAttack);         // not in range
    EXPECT_TRUE(green(2).canAttack);          // the struck one
    EXPECT_FALSE(green(3).canAttack);         // another target
    EXPECT_EQ(green(4).canAttack, searched);  // in the striker's list only when searched
  }
}

// Blows in one frame see what the blows before them changed: a soldier that felled its target
// has no target any more, so a blow from the fallen one does not wake it, while one still aiming
// at the fallen one is woken.
TEST(Hits, ABlowInAFrameSeesTheTargetsEarlierBlowsOfTheFrameChanged) {
  Battle battle;
  CornermanManager& felling = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  CornermanManager& struck = battle.Soldier(Side::Blue, Kind::Melee, {1, 0, 0});
  CornermanManager& aiming = battle.Soldier(Side::Blue, Kind::Melee, {2, 0, 0});
  CornermanManager& falling = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 1}, 1);
  CornermanManager& opening = battle.Soldier(Side::Green, Kind::Melee, {1, 0, 1});
  battle.Frames(1);
  // Lists from the searches of this frame, then where everyone stands and aims.
  for (CornermanManager* s : {&felling, &struck, &aiming})
    s->FindClosestEnemy(tags::kGreen);
  for (CornermanManager* s : {&falling, &opening})
    s->FindClosestEnemy(tags::kBlue);
  for (CornermanManager* s : {&felling, &aiming}) {
    s->attackRange = true;
    s->target = falling.gameObject().ref();
  }
  falling.target = struck.gameObject().ref();
  opening.target = struck.gameObject().ref();
  opening.Hit();  // the first blow of the frame: nobody aims at `opening`
  felling.canAttack = aiming.canAttack = false;
  felling.Hit();  // `falling` falls, and `felling` has no target
  ASSERT_TRUE(falling.gameObject().destroyRequested());
  EXPECT_EQ(felling.target, ObjectRef());
  falling.Hit();  // a blow landing as the fallen one's attack ends, in the frame it fell
  EXPECT_FALSE(felling.canAttack);
  EXPECT_TRUE(aiming.canAttack);
}

TEST(Hits, TheLastLifeKillsTheSoldierAndShowsTheNewCount) {
  for (Kind kind : {Kind::Melee, Kind::Ranged}) {
    Duel duel(1);
    Battle& battle = duel.battle;
    AIManager& greens = battle.builder(Side::Green);
    greens.rangedCount = 2;
    duel.struck->creepType = kind == Kind::Ranged ? CreepType::Ranged : CreepType::Melee;
    ObjectRef dead = duel.struck->gameObject().ref();
    duel.striker->Hit();
    EXPECT_EQ(duel.struck->life, 0);
    EXPECT_EQ(duel.striker->target, ObjectRef());
    EXPECT_EQ(greens.creeps.size(), 4u);
    EXPECT_EQ(std::count(greens.creeps.begin(), greens.creeps.end(), dead), 0);
    Text& label = battle.label(Side::Green, kind);
    Text& other = battle.label(Side::Green, kind == Kind::Melee ? Kind::Ranged : Kind::Melee);
    EXPECT_EQ(kind == Kind::Melee ? greens.meleeCount : greens.rangedCount,
              kind == Kind::Melee ? 4 : 1);
    EXPECT_EQ(label.text, kind == Kind::Melee ? "4" : "1");
    EXPECT_TRUE(battle::Pulsed(label, anim::kScale));
    EXPECT_EQ(other.text, kind == Kind::Melee ? "" : "5");
    EXPECT_EQ(battle.label(Side::Blue, kind).text, kind == Kind::Melee ? "5" : "");
    battle.Frames(1);
    EXPECT_FALSE(dead);
  }
}

// A soldier struck dead stays in play until the end of the frame; a second blow in that frame
// takes no life and does not count its death again, whatever the count was.
TEST(Hits, ASoldierStruckTwiceInOneFrameIsCountedDeadOnce) {
  for (int count : {5, 1}) {
    SCOPED_TRACE(count);
    Duel duel(1);
    Battle& battle = duel.battle;
    AIManager& greens = battle.builder(Side::Green);
    greens.meleeCount = count;
    CornermanManager& second = *SoldierOf(*battle.builder(Side::Blue).creeps[1]);
    second.target = duel.struck->gameObject().ref();
    duel.striker->Hit();
    EXPECT_EQ(greens.meleeCount, count - 1);
    second.Hit();
    EXPECT_EQ(duel.struck->life, 0);  // no life is taken from the dead
    EXPECT_EQ(greens.meleeCount, count - 1);
    EXPECT_EQ(greens.creeps.size(), 4u);
    EXPECT_EQ(battle.label(Side::Green, Kind::Melee).text, std::to_string(count - 1));
    EXPECT_EQ(second.target, ObjectRef());
  }
}

TEST(Hits, ADeathRemovesEveryOtherEntryOfARunWithItsNumber) {
  // Entries that move into a freed place are passed over; entries that are gone are kept.
  Duel duel(1);
  Battle& battle = duel.battle;
  std::vector<ObjectRef>& creeps = battle.builder(Side::Green).creeps;
  std::vector<ObjectRef> five = creeps;
  for (int i : {0, 1, 3})
    SoldierOf(*five[size_t(i)])->ID = 7;
  duel.struck->ID = 7;  // five[2]
  GameObject& gone = battle.world->CreateObject("Gone");
  creeps.insert(creeps.begin(), gone.ref());
  battle.world->Destroy(gone.ref());
  battle.Frames(1);
  // [gone, 7, 7, 7 (the struck one), 7, 5]: the walk removes the first 7, passes over the 7
  // that moved into its place, removes the struck one and passes over the last 7.
  duel.striker->Hit();
  std::vector<ObjectRef> expected{ObjectRef(), five[1], five[3], five[4]};
  EXPECT_EQ(creeps, expected);
}

TEST(Hits, ASoldierWithoutABuilderStillDies) {
  Duel duel(1);
  duel.struck->aIManager = nullptr;
  duel.striker->Hit();
  EXPECT_TRUE(duel.struck->gameObject().destroyRequested());
  EXPECT_EQ(duel.battle.builder(Side::Green).meleeCount, 5);
}

TEST(Hits, AShotIsReleasedTwoRealSecondsAfterTheRelease) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Ranged, {0, 0, 0});
  s.enemyBase = nullptr;
  s.shoot = 1;
  s.ShootM();
  // Frames of half a real second: game time is held to a third of a second a frame.
  for (int i = 0; i < 3; ++i) {
    battle.world->Tick(0.5);
    EXPECT_EQ(s.shoot, 1) << i;
  }
  battle.world->Tick(0.5);
  EXPECT_EQ(s.shoot, 0);
  EXPECT_LT(battle.world->time().time, 1.5);
}

TEST(Hits, ASecondReleaseWhileOneWaitsClearsTheWaitButNotTheShot) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Ranged, {0, 0, 0});
  s.enemyBase = nullptr;
  s.shoot = 1;
  s.ShootM();
  battle.RunFor(1.0);
  s.ShootM();
  EXPECT_EQ(s.runningRoutines(), 1);
  battle.RunFor(1.05);
  EXPECT_EQ(s.shoot, 0);
  EXPECT_EQ(s.runningRoutines(), 0);
  // With nothing waiting, the next release waits its own two seconds.
  s.shoot = 1;
  s.ShootM();
  battle.RunFor(1.9);
  EXPECT_EQ(s.shoot, 1);
  battle.RunFor(0.2);
  EXPECT_EQ(s.shoot, 0);
}

}  // namespace
}  // namespace kale
