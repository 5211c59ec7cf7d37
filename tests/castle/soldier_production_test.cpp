// The castle's soldiers: the first batch once, a batch every delay while the match lasts, and
// each soldier's identity, enemy, place and count.
#include <gtest/gtest.h>

#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

TEST(SoldierProduction, TheFirstBatchIsFiveNumberedSoldiersOfTheCastlesTeam) {
  struct Case {
    Side side;
    const char* tag;
    FightWhom enemy;
    Side enemySide;
  };
  for (Case c : {Case{Side::Blue, "blue", FightWhom::Green, Side::Green},
                 Case{Side::Green, "green", FightWhom::Blue, Side::Blue}}) {
    Battle battle;
    AIManager& builder = battle.builder(c.side);
    Kale& castle = battle.castle(c.side);
    castle.OnFirstSoldiers();
    ASSERT_EQ(builder.creeps.size(), 5u);
    EXPECT_EQ(builder.cornermenID, 5);
    EXPECT_EQ(builder.meleeCount, 5);
    Text& label = battle.label(c.side, Kind::Melee);
    EXPECT_EQ(label.text, "5");
    // No frame has run since the count changed, so the label's trigger is still set; a frame
    // before this check could consume it.
    EXPECT_TRUE(battle::Pulsed(label, anim::kScale));
    EXPECT_EQ(battle.label(c.enemySide, Kind::Melee).text, "");
    Vec3 pad = builder.spawnPointMelee->node().position();
    for (int i = 0; i < 5; ++i) {
      GameObject& o = *builder.creeps[size_t(i)];
      CornermanManager& s = *SoldierOf(o);
      EXPECT_TRUE(o.CompareTag(c.tag));
      EXPECT_EQ(s.ID, i + 1);
      EXPECT_EQ(s.fightWhom, c.enemy);
      EXPECT_EQ(s.creepType, CreepType::Melee);
      EXPECT_EQ(s.life, 3);
      EXPECT_EQ(s.enemyBase, battle.baseObject(c.enemySide).ref());
      EXPECT_EQ(s.aIManager.TryGet(), &builder);
      EXPECT_EQ(o.node().parent(), builder.spawnPointMelee.TryGet());
      // Each soldier hangs under the pad but is compared in world space: it may stand up to 1 unit
      // off on x and z, at the pad's own height.
      Vec3 off = o.node().position() - pad;
      EXPECT_LE(std::abs(off.x), 1.0f);
      EXPECT_LE(std::abs(off.z), 1.0f);
      EXPECT_FLOAT_EQ(off.y, 0);
    }
    // The offsets of the last soldier stay on the castle.
    Vec3 last = builder.creeps[4]->node().position() - pad;
    EXPECT_NEAR(castle.xOffSet, last.x, 1e-5);
    EXPECT_NEAR(castle.zOffSet, last.z, 1e-5);
    castle.OnFirstSoldiers();
    EXPECT_EQ(builder.creeps.size(), 5u);
  }
}

TEST(SoldierProduction, ABatchComesEveryDelayAndOneMoreAfterTheMatchEnds) {
  Battle battle;
  Kale& castle = battle.castle(Side::Green);
  AIManager& builder = battle.builder(Side::Green);
  castle.delay = 2;
  castle.OnCreep();
  EXPECT_EQ(castle.runningRoutines(), 1);
  battle.RunFor(1.9);
  EXPECT_EQ(builder.creeps.size(), 0u);
  battle.RunFor(0.2);
  EXPECT_EQ(builder.creeps.size(), 5u);
  // A new delay counts from the next wait on.
  castle.delay = 1;
  // The wait begun at about 2 s keeps its length of 2 s, so just one batch falls in this stretch,
  // near 4 s. Cutting it short to 1 s would have brought two batches and a count of 15.
  battle.RunFor(2.0);
  EXPECT_EQ(builder.creeps.size(), 10u);
  battle.RunFor(1.0);
  EXPECT_EQ(builder.creeps.size(), 15u);
  // The battle's clock stands near 5.1 s and the wait under way ends near 6 s. That batch still
  // comes, making 20, and then the routine ends instead of waiting again.
  battle.match().gameState = GameState::Lose;
  battle.RunFor(1.05);
  EXPECT_EQ(builder.creeps.size(), 20u);
  EXPECT_EQ(castle.runningRoutines(), 0);
  battle.RunFor(3.0);
  EXPECT_EQ(builder.creeps.size(), 20u);
  EXPECT_EQ(builder.meleeCount, 20);
  EXPECT_EQ(SoldierOf(*builder.creeps[19])->ID, 20);
}

TEST(SoldierProduction, ALostVideoMakesTheOpponentQuickerAndTougherAndThePlayerSlower) {
  Battle battle;
  battle.Get<GameManager>("App").videoLose = true;
  Kale& green = battle.castle(Side::Green);
  Kale& blue = battle.castle(Side::Blue);
  green.delay = 10;
  blue.delay = 2;
  green.OnFirstSoldiers();  // the first batch keeps the usual life
  green.OnCreep();
  blue.OnCreep();
  // OnCreep replaces both delays before the first wait. With its old 10 s green would still have 5
  // soldiers at 4.1 s, and with its old 2 s blue would already have two batches.
  EXPECT_FLOAT_EQ(green.delay, 4);
  EXPECT_FLOAT_EQ(blue.delay, 5);
  battle.RunFor(4.1);
  AIManager& greenBuilder = battle.builder(Side::Green);
  ASSERT_EQ(greenBuilder.creeps.size(), 10u);
  // Soldiers 0 to 4 come from the first batch and 5 to 9 from production, so the extra life shows
  // from index 5 on.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(SoldierOf(*greenBuilder.creeps[size_t(i)])->life, i < 5 ? 3 : 4) << i;
  EXPECT_EQ(battle.builder(Side::Blue).creeps.size(), 0u);
  battle.RunFor(1.0);
  ASSERT_EQ(battle.builder(Side::Blue).creeps.size(), 5u);
  EXPECT_EQ(SoldierOf(*battle.builder(Side::Blue).creeps[0])->life, 3);
}

TEST(SoldierProduction, YellowAndPurpleCastlesKeepWaitingButMakeNoSoldiers) {
  for (MidMan team : {MidMan::Yellow, MidMan::Purple}) {
    Battle battle;
    AIManager& builder = battle.builder(Side::Green);
    // The castle's team is read from its builder, so changing midMan there is enough to turn the
    // green castle yellow or purple.
    builder.midMan = team;
    Kale& castle = battle.castle(Side::Green);
    castle.delay = 1;
    castle.OnFirstSoldiers();
    castle.OnCreep();
    battle.RunFor(3.5);
    // The first batch counts as done although no soldier was made, and the production routine is
    // still alive after three waits of 1 s.
    EXPECT_EQ(castle.firstSoldiers, 1);
    EXPECT_TRUE(builder.creeps.empty());
    EXPECT_EQ(builder.cornermenID, 0);
    EXPECT_EQ(builder.meleeCount, 0);
    EXPECT_EQ(battle.label(Side::Green, Kind::Melee).text, "");
    EXPECT_EQ(castle.runningRoutines(), 1);
  }
}

TEST(SoldierProduction, ADeliveryStartsProductionThroughTheBuildersRoutine) {
  Battle battle;
  AIManager& builder = battle.builder(Side::Blue);
  builder.collectedBricks = 9;
  builder.StartRoutine("BuildTower");
  battle.RunFor(1.0);  // one brick a frame at most
  Kale& castle = battle.castle(Side::Blue);
  EXPECT_EQ(castle.kaleParts, 3);
  EXPECT_FLOAT_EQ(castle.delay, 8);
  EXPECT_EQ(builder.creeps.size(), 5u);
  // The production's first wait took the 10 s the castle had before the run.
  battle.RunFor(8.9);
  // About 9.9 s have passed since the start. Had production used the new delay of 8 s, its batch
  // would be here already; it comes at about 10 s, inside the next stretch.
  EXPECT_EQ(builder.creeps.size(), 5u);
  battle.RunFor(0.2);
  EXPECT_EQ(builder.creeps.size(), 10u);
}

}  // namespace
}  // namespace kale
