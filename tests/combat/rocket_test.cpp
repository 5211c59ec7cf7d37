// Rockets: launched when the ranged soldier fires, flown straight at the target, three lives off
// the enemy soldier they reach; and a launcher stopped with a rocket out does not lose its shot.
#include <gtest/gtest.h>

#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

// A blue ranged soldier with a green soldier in range that holds still.
struct Range {
  Battle battle;
  CornermanManager& shooter;
  CornermanManager& target;
  Rocket& launcher;
  explicit Range(int targetLife = 3)
      : shooter(battle.Soldier(Side::Blue, Kind::Ranged, {0, 0, 0}, 3, 10)),
        // Below every turn the shooter can draw: the shooter always has the turn.
        target(battle.Soldier(Side::Green, Kind::Melee, {0, 0, 3}, targetLife, -1e9f)),
        launcher(*shooter.rocket) {
    target.cornerman = Cornerman::Yellow;
  }
  // Runs until the launcher's rocket has hit a soldier (or `limit` seconds).
  bool UntilHit(double limit = 2) {
    return battle.RunUntil([&] { return launcher.summon == 2; }, limit);
  }
};

TEST(Rockets, FiringLaunchesOneRocketFromTheMuzzle) {
  Range range;
  range.battle.Frames(1);
  Rocket& launcher = range.launcher;
  EXPECT_EQ(range.shooter.shoot, 1);
  EXPECT_TRUE(launcher.shoot);
  EXPECT_EQ(launcher.summon, 1);
  EXPECT_EQ(launcher.target, range.target.gameObject().ref());
  ASSERT_TRUE(launcher.rocket);
  EXPECT_EQ(launcher.rocket->node().parent(), launcher.rocketPos.TryGet());
  Weapon& weapon = *launcher.rocket->GetComponent<Weapon>();
  EXPECT_EQ(weapon.cornerman.TryGet(), &range.shooter);
  EXPECT_EQ(weapon.rocket.TryGet(), &launcher);
  EXPECT_TRUE(weapon.rocketParticle->activeSelf());
  EXPECT_GE(launcher.waitTime, 0.4f);
  EXPECT_LE(launcher.waitTime, 0.6f);
  EXPECT_FALSE(launcher.shooting);
  EXPECT_EQ(launcher.particlePos->node().childCount(), 2);  // the rocket and the launch flash
  // It flew a frame's worth straight at the target.
  Vec3 muzzle = launcher.rocketPos->node().position();
  Vec3 at = launcher.rocket->node().position();
  EXPECT_NEAR(Distance(at, muzzle), 20.0f / 60, 1e-3);
  ObjectRef first = launcher.rocket;
  range.battle.Frames(2);
  EXPECT_EQ(launcher.rocket, first);  // one rocket per shot
}

TEST(Rockets, ARocketTakesThreeLivesFromTheSoldierItReaches) {
  struct Case {
    int life;
    bool dies;
  };
  // A soldier struck dead is gone by the end of the frame of the hit; a survivor keeps 1.
  for (Case c : {Case{3, true}, Case{2, true}, Case{4, false}, Case{0, true}}) {
    Range range(c.life);
    ObjectRef target = range.target.gameObject().ref();
    range.battle.Frames(1);
    ObjectRef rocket = range.launcher.rocket;
    ASSERT_TRUE(range.UntilHit()) << c.life;
    EXPECT_FALSE(rocket);
    EXPECT_EQ(bool(target), !c.dies) << c.life;
    EXPECT_EQ(range.shooter.target, c.dies ? ObjectRef() : target);
    if (!c.dies) {
      EXPECT_EQ(range.target.life, 1);
      EXPECT_TRUE(range.target.canAttack);
    }
    EXPECT_EQ(range.battle.builder(Side::Green).meleeCount, 0);
    EXPECT_EQ(range.shooter.shoot, 1);  // released two real seconds after the hit
    range.battle.RunFor(1.9);
    EXPECT_EQ(range.shooter.shoot, 1);
    range.battle.RunFor(0.2);
    // A survivor draws the next shot at once; with nobody left the soldier marches on.
    EXPECT_EQ(range.shooter.shoot, c.dies ? 0 : 1);
    EXPECT_EQ(range.launcher.summon, c.dies ? 2 : 1);
  }
}

TEST(Rockets, ARocketWhoseTargetFallsToSomeoneElseIsRemovedAndTheShotReleased) {
  Range range;
  range.battle.Frames(1);
  ObjectRef rocket = range.launcher.rocket;
  range.battle.world->Destroy(range.target.gameObject().ref());
  range.battle.Frames(2);
  EXPECT_FALSE(rocket);
  EXPECT_EQ(range.shooter.shoot, 1);
  range.battle.RunFor(2.0);
  EXPECT_EQ(range.shooter.shoot, 0);
}

TEST(Rockets, ARocketAtTheBaseIsLeftToItsWeapon) {
  Battle battle;
  CornermanManager& shooter = battle.Soldier(Side::Blue, Kind::Ranged, {0, 0, 27});
  Rocket& launcher = *shooter.rocket;
  ASSERT_TRUE(battle.RunUntil([&] { return bool(launcher.rocket); }, 2));
  ObjectRef rocket = launcher.rocket;
  ASSERT_TRUE(battle.RunUntil(
      [&] {
        return ApproxEqual(rocket->node().position(), {0, 0, 30});
      },
      1));
  battle.Frames(5);
  EXPECT_EQ(launcher.summon, 1);
  EXPECT_TRUE(rocket);
  EXPECT_FLOAT_EQ(battle.base(Side::Green).life, 27);
  EXPECT_TRUE(rocket->GetComponent<Weapon>()->releasingShot());
  ASSERT_TRUE(battle.RunUntil([&] { return shooter.shoot == 0; }, 2));
  EXPECT_FALSE(rocket);
}

TEST(Rockets, ALauncherStoppedWithARocketOutLosesTheRocketButNotItsShot) {
  Range range;
  ObjectRef target = range.target.gameObject().ref();
  range.battle.Frames(1);
  ObjectRef rocket = range.launcher.rocket;
  ASSERT_TRUE(rocket);
  // The target steps out of range: the soldier sets off after it and stops its launcher. The
  // stranded rocket goes, and the shot comes back as after a lost target.
  range.target.node().SetPosition({0, 0, 12});
  range.battle.Frames(1);
  EXPECT_FALSE(range.launcher.shoot);
  EXPECT_FALSE(rocket);
  EXPECT_EQ(range.shooter.shoot, 1);
  range.battle.RunFor(2.0);
  EXPECT_EQ(range.shooter.shoot, 0);
  // Back in range, it fires again and the rocket lands.
  EXPECT_TRUE(range.UntilHit(4));
  EXPECT_FALSE(target);
}

TEST(Rockets, ALauncherStoppedBeforeItsRocketLeftReleasesTheShot) {
  Range range;
  // Fired in range, not launched yet, and the target already out of range: the walking set-up
  // comes before the launcher's step.
  range.shooter.shoot = 1;
  range.launcher.summon = 0;
  range.launcher.shoot = true;
  range.launcher.target = range.target.gameObject().ref();
  range.target.node().SetPosition({0, 0, 12});
  range.battle.Frames(1);
  EXPECT_FALSE(range.launcher.shoot);
  EXPECT_FALSE(range.launcher.rocket);
  range.battle.RunFor(2.0);
  EXPECT_EQ(range.shooter.shoot, 0);
}

}  // namespace
}  // namespace kale
