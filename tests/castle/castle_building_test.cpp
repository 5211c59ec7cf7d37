// Raising the castle from deliveries: three bricks a part, the pieces in their fixed order,
// bricks from the last child to the first, and the time between soldier batches.
#include <gtest/gtest.h>

#include <vector>

#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Side;

// The bricks of piece `number`, as GameObjects, in child order.
std::vector<GameObject*> Bricks(Kale& castle, int number) {
  return castle.Piece(number)->node().children();
}

int BricksOn(Kale& castle, int number) {
  int on = 0;
  for (GameObject* b : Bricks(castle, number))
    on += b->activeSelf() ? 1 : 0;
  return on;
}

// Switches every brick of the first `pieces` pieces on, as earlier deliveries would have.
void AlreadyBuilt(Kale& castle, int pieces) {
  for (int p = 1; p <= pieces; ++p)
    for (GameObject* b : Bricks(castle, p))
      b->SetActive(true);
  castle.kaleParts = pieces;
}

// One delivery of `bricks` through the builder's routine, run until the castle stops rising.
void Deliver(Battle& battle, int bricks) {
  AIManager& builder = battle.builder(Side::Blue);
  builder.collectedBricks = bricks;
  builder.StartRoutine("BuildTower");
  battle.RunFor(1.0);
}

TEST(CastleBuilding, BricksOfAPieceComeOnFromTheLastChildOneWaitApart) {
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  std::vector<GameObject*> tower = Bricks(castle, 1);
  ASSERT_GT(tower.size(), 2u);
  AIManager& builder = battle.builder(Side::Blue);
  builder.collectedBricks = 3;
  builder.StartRoutine("BuildTower");
  // The first brick comes on inside the start call: the last child.
  ASSERT_EQ(castle.aLL.size(), 1u);
  EXPECT_EQ(castle.aLL[0].TryGet(), tower.back());
  EXPECT_TRUE(tower.back()->activeSelf());
  EXPECT_FALSE(tower.front()->activeSelf());
  // A tower waits 0.01 s after each brick: frames of 0.005 s bring one brick every second frame.
  battle.Frames(1, 0.005);
  EXPECT_EQ(castle.aLL.size(), 1u);
  battle.Frames(1, 0.005);
  EXPECT_EQ(castle.aLL.size(), 2u);
  battle.RunFor(1.0, 0.005);
  ASSERT_EQ(castle.aLL.size(), tower.size());
  for (size_t k = 0; k < tower.size(); ++k)
    EXPECT_EQ(castle.aLL[k].TryGet(), tower[tower.size() - 1 - k]) << k;
  EXPECT_FALSE(castle.IsIncomplete(1));
  EXPECT_EQ(BricksOn(castle, 2), 0);
}

TEST(CastleBuilding, WallsRiseTwiceAsFastAsTowers) {
  EXPECT_FLOAT_EQ(Kale::BrickWait(1), 0.01f);
  EXPECT_FLOAT_EQ(Kale::BrickWait(2), 0.005f);
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  AlreadyBuilt(castle, 1);
  AIManager& builder = battle.builder(Side::Blue);
  builder.collectedBricks = 3;  // the second part: duvar1
  builder.StartRoutine("BuildTower");
  battle.Frames(3, 0.005);
  EXPECT_EQ(castle.aLL.size(), 4u);  // one in the call, one per frame after
}

struct DeliveryCase {
  const char* name;
  int builtBefore;  // pieces standing (and castle parts) before the delivery
  int bricks;       // the load
  int partsAfter;
  int bricksAfter;          // the builder's collectedBricks after the run's first step
  std::vector<int> raised;  // pieces whose bricks this run lists, in order
  float delayAfter;         // from a delay of 7
};

void PrintTo(const DeliveryCase& c, std::ostream* os) {
  *os << c.name;
}

class Deliveries : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(Deliveries, TurnIntoPartsPiecesAndDelay) {
  const DeliveryCase& c = GetParam();
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  AlreadyBuilt(castle, c.builtBefore);
  castle.delay = 7;
  Deliver(battle, c.bricks);
  EXPECT_EQ(castle.kaleParts, c.partsAfter);
  EXPECT_EQ(battle.builder(Side::Blue).collectedBricks, c.bricksAfter);
  EXPECT_FLOAT_EQ(castle.delay, c.delayAfter);
  std::vector<GameObject*> expected;
  for (int p : c.raised) {
    std::vector<GameObject*> bricks = Bricks(castle, p);
    expected.insert(expected.end(), bricks.rbegin(), bricks.rend());
  }
  ASSERT_EQ(castle.aLL.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(castle.aLL[k].TryGet(), expected[k]) << k;
  // Pieces past the new count stay off.
  for (int p = std::max(c.builtBefore, c.partsAfter) + 1; p <= Kale::kPieces; ++p)
    EXPECT_EQ(BricksOn(castle, p), 0) << p;
}

INSTANTIATE_TEST_SUITE_P(
    CastleBuilding, Deliveries,
    ::testing::Values(DeliveryCase{"NoBricks", 0, 0, 0, 0, {}, 7},
                      DeliveryCase{"OneBrickCountsAsThree", 0, 1, 1, 3, {1}, 10},
                      DeliveryCase{"TwoBricksCountAsThree", 0, 2, 1, 3, {1}, 10},
                      DeliveryCase{"FiveBricksMakeOnePart", 0, 5, 1, 5, {1}, 10},
                      DeliveryCase{
                          "SixBricksRaiseTheMissingTowerThenTheWall", 0, 6, 2, 6, {1, 2}, 7},
                      DeliveryCase{"StandingPiecesAreSkipped", 2, 3, 3, 3, {3}, 8},
                      DeliveryCase{"NoBricksRaiseTheCurrentPieceAgain", 4, 0, 4, 0, {4}, 7},
                      DeliveryCase{"SeventhPart", 6, 3, 7, 3, {7}, 4},
                      DeliveryCase{"WholeCastle", 7, 3, 8, 3, {8}, 3},
                      DeliveryCase{"JumpingPastEightRaisesNothing", 7, 6, 9, 6, {}, 6.75f},
                      DeliveryCase{"AFullLoadFromNothingRaisesNothing", 0, 27, 9, 27, {}, 6.75f}),
    [](const ::testing::TestParamInfo<DeliveryCase>& info) { return info.param.name; });

TEST(CastleBuilding, ARepeatedPieceListsItsBricksTwice) {
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  Deliver(battle, 3);
  size_t once = castle.aLL.size();
  Deliver(battle, 0);
  ASSERT_EQ(castle.aLL.size(), 2 * once);
  for (size_t k = 0; k < once; ++k)
    EXPECT_EQ(castle.aLL[k], castle.aLL[once + k]);
}

TEST(CastleBuilding, PastTheWholeCastleEveryRunShortensTheDelayDownToOne) {
  struct Case {
    float before, after;
  };
  for (Case c : {Case{3, 2.75f}, Case{1.25f, 1}, Case{1.1f, 1}, Case{1, 1}}) {
    Battle battle;
    Kale& castle = battle.castle(Side::Blue);
    AlreadyBuilt(castle, 8);
    castle.kaleParts = 9;
    castle.delay = c.before;
    Deliver(battle, 0);  // no part, still a run
    EXPECT_FLOAT_EQ(castle.delay, c.after) << c.before;
    EXPECT_EQ(castle.kaleParts, 9);
  }
}

TEST(CastleBuilding, PiecesLeftOffWhenTheCountJumpsPastEightStayOff) {
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  AlreadyBuilt(castle, 5);
  Deliver(battle, 12);  // 5 + 4 = 9
  Deliver(battle, 3);
  EXPECT_EQ(castle.kaleParts, 10);
  for (int p = 6; p <= 8; ++p)
    EXPECT_EQ(BricksOn(castle, p), 0) << p;
}

TEST(CastleBuilding, ARunOutsideTheMatchChangesNothing) {
  for (GameState state : {GameState::None, GameState::Win, GameState::Lose}) {
    Battle battle;
    battle.match().gameState = state;
    Kale& castle = battle.castle(Side::Blue);
    Deliver(battle, 2);
    EXPECT_EQ(battle.builder(Side::Blue).collectedBricks, 2);
    EXPECT_EQ(castle.kaleParts, 0);
    EXPECT_TRUE(castle.aLL.empty());
    EXPECT_EQ(castle.firstSoldiers, 0);
    EXPECT_EQ(battle.builder(Side::Blue).produceCreeps, 0);
  }
}

TEST(CastleBuilding, ARunUnderWayWhenTheMatchEndsStillFinishesAndMakesTheFirstBatch) {
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  AIManager& builder = battle.builder(Side::Blue);
  builder.collectedBricks = 3;
  builder.StartRoutine("BuildTower");
  battle.Frames(2, 0.005);
  battle.match().gameState = GameState::Win;
  battle.RunFor(1.0);
  EXPECT_EQ(castle.aLL.size(), Bricks(castle, 1).size());
  EXPECT_EQ(castle.firstSoldiers, 1);
  EXPECT_EQ(builder.creeps.size(), 5u);
}

TEST(CastleBuilding, TheFirstDeliveryWithNoBricksStillMakesTheFirstBatchButNoProduction) {
  Battle battle;
  Deliver(battle, 0);
  AIManager& builder = battle.builder(Side::Blue);
  EXPECT_EQ(builder.creeps.size(), 5u);
  EXPECT_EQ(builder.produceCreeps, 0);
  EXPECT_EQ(battle.castle(Side::Blue).runningRoutines(), 0);
  Deliver(battle, 0);
  EXPECT_EQ(builder.creeps.size(), 5u);  // the first batch comes once
}

TEST(CastleBuilding, ProductionStartsOnceWithTheDelayOfBeforeTheRun) {
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  castle.delay = 2;
  Deliver(battle, 3);  // sets the delay to 10 after the production's first wait began
  EXPECT_EQ(battle.builder(Side::Blue).produceCreeps, 1);
  EXPECT_EQ(castle.runningRoutines(), 1);
  EXPECT_FLOAT_EQ(castle.delay, 10);
  AIManager& builder = battle.builder(Side::Blue);
  EXPECT_EQ(builder.creeps.size(), 5u);  // the first batch, at the end of the run
  Deliver(battle, 3);
  EXPECT_EQ(castle.runningRoutines(), 1);
  battle.RunFor(0.5);
  // The first wait was 2 s: one batch has come since, and the next is 10 s away.
  EXPECT_EQ(builder.creeps.size(), 10u);
}

TEST(CastleBuilding, APieceWithoutBricksIsNeverIncompleteAndTakesNoTime) {
  Battle battle;
  Kale& castle = battle.castle(Side::Blue);
  for (GameObject* b : Bricks(castle, 1))
    battle.world->Destroy(b->ref());
  battle.Frames(1);
  ASSERT_EQ(castle.Piece(1)->node().childCount(), 0);
  EXPECT_FALSE(castle.IsIncomplete(1));
  AIManager& builder = battle.builder(Side::Blue);
  builder.collectedBricks = 6;
  builder.StartRoutine("BuildTower");
  // Straight on to duvar1, whose last brick comes on inside the start call.
  ASSERT_EQ(castle.aLL.size(), 1u);
  EXPECT_EQ(castle.aLL[0].TryGet(), Bricks(castle, 2).back());
}

}  // namespace
}  // namespace kale
