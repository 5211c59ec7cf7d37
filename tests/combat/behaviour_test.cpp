// A soldier's frame step: its start delay, the end of the match, walking, standing in range and
// taking turns to strike.
#include <gtest/gtest.h>

#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

bool Bool(CornermanManager& s, std::string_view name) {
  return s.animator->GetBool(name);
}

// How far the soldier's forward is from pointing at `point` on the ground, in degrees.
float FacingError(CornermanManager& s, const Vec3& point) {
  Vec3 to = point - s.node().position();
  // Height is dropped from both vectors before they are normalized, so two soldiers at different
  // heights still compare by heading alone.
  to.y = 0;
  Vec3 f = s.node().forward();
  f.y = 0;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns NaN
  // and each comparison with a limit fails; the clamp keeps it in the domain.
  return std::acos(std::clamp(Dot(to.Normalized(), f.Normalized()), -1.0f, 1.0f)) * kRadToDeg;
}

TEST(SoldierBehaviour, AFreshSoldierWaitsOutARandomStartDelayBeforeItActs) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  // Soldier() hands out a soldier whose pause is already spent. Clearing this flag makes the next
  // frame step draw a new delay and a new turn number.
  s.calculateDelay = 0;
  battle.Frames(1);
  EXPECT_EQ(s.calculateDelay, 1);
  EXPECT_GE(s.attackRandomTurn, -1e8f);
  EXPECT_LE(s.attackRandomTurn, 1e8f);
  float left = s.delay;
  ASSERT_LE(left, 0.5f);
  ASSERT_GT(left, 0);  // with this seed the pause outlasts the first frame
  EXPECT_EQ(s.node().position(), Vec3(0, 0, 0));
  // The extra 0.05 s is three frames of 1/60 s, enough for the soldier to take a step after the
  // pause runs out. No green soldier is on the field, so that step leads towards the green base at
  // z = 30.
  battle.RunFor(left + 0.05);
  EXPECT_EQ(s.reset, 1);
  EXPECT_TRUE(s.goToBase);
  EXPECT_GT(s.node().position().z, 0);
}

// The frame step of these two teams stops after the offsets, both during the match and after it
// has ended, so each check below the offsets expects an untouched field.
TEST(SoldierBehaviour, YellowAndPurpleSoldiersDrawTheirOffsetsAndDoNothingElse) {
  for (Cornerman team : {Cornerman::Yellow, Cornerman::Purple}) {
    Battle battle;
    CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
    s.cornerman = team;
    s.setOffset = 0;
    // This enemy stands one unit away, well inside melee range, so the empty target and enemy list
    // come from the team and not from a lack of anyone to fight.
    battle.Soldier(Side::Green, Kind::Melee, {0, 0, 1});
    battle.Frames(2);
    battle.match().gameState = GameState::Lose;
    battle.Frames(2);
    EXPECT_EQ(s.setOffset, 1);
    EXPECT_EQ(s.node().position(), Vec3(0, 0, 0));
    EXPECT_EQ(s.target, ObjectRef());
    EXPECT_TRUE(s.enemies.empty());
    EXPECT_EQ(s.setWin, 0);
    EXPECT_FALSE(s.goToBase || s.goToTarget || s.attackRange || s.canAttack);
  }
}

// The match state is told from the blue side: Lose is a blue defeat, so the green soldiers play
// the victory pose, and Win turns this round.
TEST(SoldierBehaviour, AtTheEndEachSoldierPlaysItsTeamsPoseOnce) {
  struct Case {
    GameState state;
    Side side;
    const char* pose;
  };
  for (Case c :
       {Case{GameState::Lose, Side::Green, "victory"}, Case{GameState::Lose, Side::Blue, "defeat"},
        Case{GameState::Win, Side::Green, "defeat"}, Case{GameState::Win, Side::Blue, "victory"}}) {
    Battle battle;
    // Starting half a unit above the ground tells the two endings apart: Lose puts the soldier
    // down to 0, Win leaves its height alone.
    CornermanManager& s = battle.Soldier(c.side, Kind::Melee, {2, 0.5f, 3});
    battle.Frames(3);
    // The flag has to be on beforehand, or the later check that all three are off would pass
    // without anything having cleared them.
    ASSERT_TRUE(Bool(s, "r"));
    // The first walking step asks for a new pause, so the soldier is made ready again and no delay
    // is pending when the match ends.
    Battle::Ready(s);
    battle.match().gameState = c.state;
    Vec3 before = s.node().position();
    battle.Frames(1);
    EXPECT_EQ(s.setWin, 1);
    EXPECT_FALSE(Bool(s, "r") || Bool(s, "a") || Bool(s, "i"));
    EXPECT_EQ(s.animator->CurrentStateName(), c.pose);
    battle.Frames(30);
    EXPECT_EQ(s.animator->CurrentStateName(), c.pose);  // fired once, not replayed
    Vec3 after = s.node().position();
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.z, before.z);
    if (c.state == GameState::Lose) {
      // Put on the ground and turned home, in every frame from now on.
      EXPECT_FLOAT_EQ(s.node().localPosition().y, 0);
      Vec3 home = s.aIManager->spawnPointMelee->node().position();
      EXPECT_LT(FacingError(s, home), 0.1f);
      s.node().SetLocalPosition({after.x, 2, after.z});
      s.node().SetEulerAngles({0, 123, 0});
      battle.Frames(1);
      EXPECT_FLOAT_EQ(s.node().localPosition().y, 0);
      EXPECT_LT(FacingError(s, home), 0.1f);
    } else {
      EXPECT_FLOAT_EQ(after.y, before.y);
    }
  }
}

TEST(SoldierBehaviour, OfTwoSoldiersInRangeOnlyTheOneWithTheGreaterTurnStrikes) {
  struct Case {
    float blueTurn, greenTurn;
    bool blueStrikes, greenStrikes;
  };
  // The comparison is strict: 5 against -5 lets blue strike, while 3 against 3 lets neither strike
  // and both stand in range waiting.
  for (Case c : {Case{5, -5, true, false}, Case{-5, 5, false, true}, Case{3, 3, false, false}}) {
    Battle battle;
    CornermanManager& blue = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0}, 3, c.blueTurn);
    CornermanManager& green = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 1}, 3, c.greenTurn);
    battle.Frames(1);
    for (auto [s, strikes] : {std::pair{&blue, c.blueStrikes}, std::pair{&green, c.greenStrikes}}) {
      EXPECT_TRUE(s->attackRange);
      EXPECT_FALSE(s->goToTarget);
      EXPECT_EQ(s->reset, 0);
      EXPECT_EQ(s->canAttack, strikes);
      EXPECT_EQ(s->attackingCreep, strikes);
      EXPECT_EQ(Bool(*s, "a"), strikes);
      EXPECT_EQ(Bool(*s, "i"), !strikes);
      EXPECT_FALSE(Bool(*s, "r"));
    }
    EXPECT_LT(FacingError(blue, green.node().position()), 0.1f);
  }
}

TEST(SoldierBehaviour, ASoldierInRangeTurnsBackToItsEnemyWhenTurnedAwayBetweenFrames) {
  // Standing still in range, it looks along the same direction frame after frame; a turn from
  // outside is still undone on its next step.
  Battle battle;
  CornermanManager& blue = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0}, 3, 5);
  CornermanManager& green = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 1}, 3, -5);
  battle.Frames(2);
  ASSERT_TRUE(blue.attackRange);
  ASSERT_LT(FacingError(blue, green.node().position()), 0.1f);
  for (float yaw : {90.0f, 180.0f, -90.0f}) {
    blue.node().SetEulerAngles({0, yaw, 0});
    // The enemy lies straight ahead at yaw 0, so the three yaws give errors of 90, 180 and 90
    // degrees. This guard shows that the turn took hold before the frame that must undo it.
    ASSERT_GT(FacingError(blue, green.node().position()), 45);
    battle.Frames(1);
    EXPECT_LT(FacingError(blue, green.node().position()), 0.1f) << yaw;
  }
}

TEST(SoldierBehaviour, RangeIsStrictlyBelowTheSquaredDistance) {
  struct Case {
    Kind kind;
    Vec3 enemyAt;
    bool inRange;
  };
  // 1.5² + 0.5² = 2.5 and 2² + 2² + 2² = 12 exactly.
  for (Case c :
       {Case{Kind::Melee, {1.5f, 0, 0.5f}, false}, Case{Kind::Melee, {1.5f, 0, 0.49f}, true},
        Case{Kind::Ranged, {2, 2, 2}, false}, Case{Kind::Ranged, {2, 2, 1.99f}, true}}) {
    Battle battle;
    // The near misses give 2.25 + 0.2401 = 2.4901 and 4 + 4 + 3.9601 = 11.9601, just under the
    // limits. Height counts for the ranged soldier: without it {2, 2, 2} would give 8 and be in
    // range.
    CornermanManager& s = battle.Soldier(Side::Blue, c.kind, {0, 0, 0});
    battle.Soldier(Side::Green, Kind::Melee, c.enemyAt);
    // Just one frame is run, because a soldier exactly on the limit starts walking in it and could
    // be in range by the next.
    battle.Frames(1);
    EXPECT_EQ(s.attackRange, c.inRange) << c.enemyAt.z;
    EXPECT_EQ(s.goToTarget, !c.inRange) << c.enemyAt.z;
  }
}

TEST(SoldierBehaviour, AWalkerHeadsForItsPlaceBesideTheTargetAtFiveUnitsASecond) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0.25f, 0});
  battle.Soldier(Side::Green, Kind::Melee, {0, 0, 20}).cornerman =
      Cornerman::Yellow;  // holds still
  battle.Frames(1);       // the walking set-up, one step, then a new pause
  EXPECT_EQ(s.reset, 1);
  EXPECT_EQ(s.calculateDelay, 0);
  EXPECT_TRUE(Bool(s, "r"));
  Battle::Ready(s);
  // The offsets are set after Ready(), which zeroes them and also marks them as drawn, so the
  // frame step keeps these values.
  s.xOffSet = 1;
  s.zOffSet = 0.5f;
  Vec3 before = s.node().position();
  battle.Frames(1, 0.1);
  Vec3 step = s.node().position() - before;
  // Five units a second over a frame of 0.1 s gives 0.5. The aim is the target's place (0, 20)
  // plus the offsets (1, 0.5), taken at the walker's own height of 0.25.
  EXPECT_NEAR(step.Length(), 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(s.node().position().y, 0.25f);  // its own height
  Vec3 aim = Vec3{1, 0.25f, 20.5f} - before;
  EXPECT_NEAR(Dot(step.Normalized(), aim.Normalized()), 1.0f, 1e-5);
}

TEST(SoldierBehaviour, WithoutEnemiesItMarchesOnTheBaseAndStrikesIt) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 20});
  // goToBase is also false before the first frame step, so the animator flag is needed to tell
  // arrival from not having started. Ten units take about two seconds plus a pause of at most half
  // a second, inside the limit of 5.
  bool arrived = battle.RunUntil([&] { return !s.goToBase && Bool(s, "a"); }, 5);
  ASSERT_TRUE(arrived);
  // Its place around the base was drawn again after the pause that followed its first step.
  EXPECT_EQ(s.setOffset, 1);
  Vec3 aim{s.xOffSetForBase, 0, 30 + s.zOffSetForBase};
  Vec3 here = s.node().position();
  EXPECT_LT(SqrDistance({here.x, 0, here.z}, aim), 2.5f);
  // The range ends at the square root of 2.5, about 1.581, and one frame covers 5/60, about 0.083.
  // The deepest it can stop is thus near 1.498, whose square is about 2.24, just above this bound.
  EXPECT_GT(SqrDistance({here.x, 0, here.z}, aim), 2.2f);  // it stopped as it came in range
  EXPECT_FALSE(Bool(s, "r"));
  EXPECT_FALSE(s.attackingCreep);
  EXPECT_LT(FacingError(s, s.aIManager->enemyBaseLookAtPos->node().position()), 0.1f);
  battle.Frames(10);
  EXPECT_EQ(s.node().position(), here);
}

TEST(SoldierBehaviour, WithNoEnemyAndNoBaseASoldierStandsStill) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {3, 0, 3});
  // No green soldier was put on the field, so clearing the base takes away the only goal left.
  s.enemyBase = nullptr;
  battle.Frames(20);
  EXPECT_EQ(s.node().position(), Vec3(3, 0, 3));
  EXPECT_FALSE(s.goToBase || s.goToTarget || s.attackRange);
  EXPECT_FALSE(Bool(s, "r") || Bool(s, "a"));
}

TEST(SoldierBehaviour, WhenItsTargetDiesWithNoEnemyLeftItTurnsToTheBase) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0}, 3, 10);
  CornermanManager& enemy = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 1}, 1, -10);
  battle.Frames(1);
  ASSERT_TRUE(s.canAttack);
  // The blow is called directly instead of waiting for the animation, and the enemy has one life,
  // so this single call kills it.
  s.Hit();
  EXPECT_EQ(s.target, ObjectRef());
  EXPECT_TRUE(enemy.gameObject().destroyRequested());
  battle.Frames(1);  // the soldier is gone at the end of the frame of its death
  battle.Frames(1);
  EXPECT_TRUE(s.goToBase);
  EXPECT_FALSE(s.goToTarget);
}

TEST(SoldierBehaviour, LeavingAFightItPausesAgainAndDrawsANewPlace) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0}, 3, 10);
  CornermanManager& enemy = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 1}, 3, -10);
  battle.Frames(1);
  ASSERT_TRUE(s.canAttack && s.attackRange);
  // The squared distance jumps from 1 to 225, far beyond the melee limit of 2.5, which ends the
  // fight on the next step.
  enemy.node().SetPosition({0, 0, 15});
  enemy.cornerman = Cornerman::Yellow;  // holds still
  // Any value other than 0 would do here; it makes the reset by the departing soldier visible.
  battle.match().setRoads = 7;
  battle.Frames(1);
  EXPECT_FALSE(s.canAttack || s.attackRange);
  EXPECT_EQ(s.reset, 1);
  // Leaving only clears these two markers. The new delay is drawn one frame later, when the frame
  // step finds calculateDelay at 0.
  EXPECT_EQ(s.calculateDelay, 0);
  EXPECT_EQ(s.setOffset, 0);
  EXPECT_EQ(battle.match().setRoads, 0);
  EXPECT_TRUE(Bool(s, "r"));
  EXPECT_FALSE(Bool(s, "a") || Bool(s, "i"));
  battle.Frames(1);
  EXPECT_EQ(s.calculateDelay, 1);  // a new pause and a new turn
}

TEST(SoldierBehaviour, ASoldierStrikingTheBaseRunsToANewEnemyStillSwinging) {
  Battle battle;
  CornermanManager& s = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 27});
  ASSERT_TRUE(battle.RunUntil([&] { return !s.goToBase && Bool(s, "a"); }, 2));
  // The new enemy is about 17 units behind the soldier, so a falling z can only mean that it
  // turned away from the base.
  battle.Soldier(Side::Green, Kind::Melee, {0, 0, 10});
  Vec3 before = s.node().position();
  battle.Frames(2);
  EXPECT_TRUE(s.goToTarget);
  EXPECT_LT(s.node().position().z, before.z);
  // A soldier leaving a fight with another soldier has its animator flags switched over, but one
  // leaving the base keeps them as they were while it moves.
  EXPECT_TRUE(Bool(s, "a"));
  EXPECT_FALSE(Bool(s, "r"));
}

}  // namespace
}  // namespace kale
