// Weapons on bases, through real trigger contacts: a blow takes a life and knocks the newest
// brick off the enemy castle, a rocket takes three, and the base that reaches 0 ends the match.
#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

// A blue swordsman that stands still in front of the green base (z from 28.5 to 31.5); each
// blow takes its blade out of the base and back in, one physics step each.
struct Swordsman {
  Battle& battle;
  CornermanManager& soldier;
  Weapon& weapon;
  explicit Swordsman(Battle& b, Side side = Side::Blue)
      : battle(b),
        soldier(b.Soldier(side, Kind::Melee, Outside(side))),
        weapon(*soldier.gameObject().GetComponentInChildren<Weapon>()) {
    soldier.cornerman = Cornerman::Yellow;  // holds still: the test swings for it
    battle.Frames(1, 0.02);
  }
  static Vec3 Outside(Side side) { return side == Side::Blue ? Vec3{0, 0, 26} : Vec3{0, 0, -26}; }
  static Vec3 Inside(Side side) {
    return side == Side::Blue ? Vec3{0, 0, 28.6f} : Vec3{0, 0, -31.4f};
  }
  void Blow(Side side = Side::Blue) {
    soldier.node().SetPosition(Outside(side));
    battle.Frames(1, 0.02);
    soldier.node().SetPosition(Inside(side));
    battle.Frames(1, 0.02);
  }
};

// Switches on the first `n` bricks of the green castle's first tower and lists them.
std::vector<ObjectRef> GreenBricks(Battle& battle, int n) {
  Kale& castle = battle.castle(Side::Green);
  std::vector<ObjectRef> bricks;
  for (int i = 0; i < n; ++i) {
    GameObject* b = castle.Piece(1)->node().GetChild(i);
    b->SetActive(true);
    castle.aLL.push_back(b->ref());
    bricks.push_back(b->ref());
  }
  return bricks;
}

TEST(Weapon, ABlowOnTheEnemyBaseTakesALifeAndThrowsTheNewestBrickOff) {
  Battle battle;
  Swordsman sword(battle);
  std::vector<ObjectRef> bricks = GreenBricks(battle, 3);
  Nexus& base = battle.base(Side::Green);
  sword.Blow();
  EXPECT_FLOAT_EQ(base.life, 29);
  EXPECT_TRUE(base.isAttacked);
  EXPECT_FLOAT_EQ(battle.Get<Image>("GreenFill").fillAmount, 29.0f / 60);
  EXPECT_EQ(battle.Get<Animator>("GreenFlash").CurrentStateName(), "flash");
  EXPECT_EQ(battle.Get<Image>("PlayerFill").fillAmount, 1.0f);
  Kale& castle = battle.castle(Side::Green);
  ASSERT_EQ(castle.aLL.size(), 2u);
  EXPECT_EQ(sword.weapon.brick, bricks[2]);
  RigidBody& body = *bricks[2]->GetComponent<RigidBody>();
  EXPECT_FALSE(body.isKinematic());
  EXPECT_GT(body.velocity().y, 0);  // thrown up and away
  float shift = battle.builder(Side::Green).explosionForce - 5;
  EXPECT_NE(shift, 0);
  EXPECT_LE(std::abs(shift), 1);
  EXPECT_FLOAT_EQ(battle.builder(Side::Blue).explosionForce, 5);
  // A blow with the blade already in takes nothing more; the next swing does.
  battle.Frames(3, 0.02);
  EXPECT_FLOAT_EQ(base.life, 29);
  sword.Blow();
  EXPECT_FLOAT_EQ(base.life, 28);
  EXPECT_EQ(castle.aLL.size(), 1u);
  battle.RunFor(2.8, 0.02);
  EXPECT_TRUE(bricks[2]);
  battle.RunFor(0.3, 0.02);
  EXPECT_FALSE(bricks[2]);  // cleared away three seconds after the blow
  EXPECT_TRUE(bricks[0]);
}

TEST(Weapon, ABrickListedTwiceThatIsAlreadyGoneSpendsTheBlow) {
  Battle battle;
  Swordsman sword(battle);
  std::vector<ObjectRef> bricks = GreenBricks(battle, 1);
  Kale& castle = battle.castle(Side::Green);
  castle.aLL.push_back(bricks[0]);
  sword.Blow();
  battle.RunFor(3.1, 0.02);
  ASSERT_FALSE(bricks[0]);
  Nexus& base = battle.base(Side::Green);
  base.isAttacked = false;
  float force = battle.builder(Side::Green).explosionForce;
  sword.Blow();
  EXPECT_TRUE(castle.aLL.empty());
  EXPECT_NE(battle.builder(Side::Green).explosionForce, force);
  EXPECT_FLOAT_EQ(base.life, 29);
  EXPECT_FALSE(base.isAttacked);
  EXPECT_FLOAT_EQ(battle.Get<Image>("GreenFill").fillAmount, 29.0f / 60);
  // With the list empty, blows take life again.
  sword.Blow();
  EXPECT_FLOAT_EQ(base.life, 28);
}

TEST(Weapon, SwingsAtASoldierDoTheBaseNoHarmButAFallenBaseStillFalls) {
  Battle battle;
  Swordsman sword(battle);
  GreenBricks(battle, 1);
  sword.soldier.attackingCreep = true;
  Nexus& base = battle.base(Side::Green);
  sword.Blow();
  EXPECT_FLOAT_EQ(base.life, 30);
  EXPECT_EQ(battle.castle(Side::Green).aLL.size(), 1u);
  EXPECT_FALSE(base.isAttacked);
  base.life = 0;
  sword.Blow();
  EXPECT_EQ(battle.match().gameState, GameState::Win);
}

TEST(Weapon, TheBaseThatLosesItsLastLifeEndsTheMatchAndEveryLaterBlowRepeatsIt) {
  struct Case {
    Side attacker;
    const char* base;
    const char* fill;
    GameState result;
  };
  for (Case c : {Case{Side::Blue, "GreenBase", "GreenFill", GameState::Win},
                 Case{Side::Green, "BlueBase", "PlayerFill", GameState::Lose}}) {
    Battle battle;
    Swordsman sword(battle, c.attacker);
    Nexus& base = battle.Get<Nexus>(c.base);
    base.life = 1;
    sword.soldier.goToBase = true;
    Node& node = base.node();
    ObjectRef first = node.GetChild(0)->ref();
    ObjectRef second = node.GetChild(1)->ref();
    sword.Blow(c.attacker);
    EXPECT_FLOAT_EQ(base.life, 0);
    EXPECT_EQ(battle.match().gameState, c.result);
    EXPECT_EQ(battle.Get<Image>(c.fill).fillAmount, 0.0f);
    EXPECT_FALSE(sword.soldier.goToBase);
    EXPECT_FALSE(first);  // gone with the frame of the blow
    EXPECT_TRUE(second);
    battle.match().gameState = GameState::Start;
    sword.Blow(c.attacker);
    EXPECT_FLOAT_EQ(base.life, 0);  // no life below what it had
    EXPECT_EQ(battle.match().gameState, c.result);
    EXPECT_FALSE(second);
  }
}

TEST(Weapon, AWeaponHarmsOnlyTheOtherTeamsBase) {
  struct Case {
    MidMan team;
    Side base;  // the base the blade enters
  };
  for (Case c : {Case{MidMan::Player, Side::Blue}, Case{MidMan::Green, Side::Green},
                 Case{MidMan::Yellow, Side::Green}, Case{MidMan::Purple, Side::Blue}}) {
    Battle battle;
    // A blue swordsman swings at the base on its own side, a green one on the other.
    Swordsman sword(battle, c.base == Side::Green ? Side::Blue : Side::Green);
    sword.weapon.midMan = c.team;
    sword.Blow(c.base == Side::Green ? Side::Blue : Side::Green);
    EXPECT_FLOAT_EQ(battle.base(Side::Blue).life, 30);
    EXPECT_FLOAT_EQ(battle.base(Side::Green).life, 30);
    EXPECT_EQ(battle.match().gameState, GameState::Start);
  }
}

// A blue rocket carried by a ranged soldier that holds still; the test flies it.
struct RocketAtBase {
  Battle& battle;
  CornermanManager& shooter;
  ObjectRef rocket;
  explicit RocketAtBase(Battle& b)
      : battle(b), shooter(b.Soldier(Side::Blue, Kind::Ranged, {0, 0, 25})) {
    shooter.cornerman = Cornerman::Yellow;
    shooter.shoot = 1;
    Rocket& launcher = *shooter.rocket;
    rocket = battle.world->CopyAsChild(launcher.rocketPrefab, *launcher.rocketPos);
    Weapon& weapon = *rocket->GetComponent<Weapon>();
    weapon.cornerman = Ref<CornermanManager>(&shooter);
    weapon.rocketParticle->SetActive(true);
    battle.Frames(1, 0.02);
    rocket->node().SetPosition({0, 1, 29});
    battle.Frames(1, 0.02);
  }
  Weapon& weapon() { return *rocket->GetComponent<Weapon>(); }
};

TEST(Weapon, ARocketOnTheBaseTakesThreeLivesVanishesAndReleasesTheShotLater) {
  Battle battle;
  RocketAtBase shot(battle);
  Nexus& base = battle.base(Side::Green);
  EXPECT_FLOAT_EQ(base.life, 27);
  EXPECT_TRUE(base.isAttacked);
  EXPECT_FLOAT_EQ(battle.Get<Image>("GreenFill").fillAmount, 27.0f / 60);
  EXPECT_TRUE(shot.weapon().releasingShot());
  EXPECT_FALSE(shot.rocket->GetComponent<MeshRenderer>()->enabled());
  EXPECT_FALSE(shot.weapon().rocketParticle->activeSelf());
  battle.RunFor(1.4, 0.02);
  EXPECT_EQ(shot.shooter.shoot, 1);
  EXPECT_TRUE(shot.rocket);
  battle.RunFor(0.2, 0.02);
  EXPECT_EQ(shot.shooter.shoot, 0);
  EXPECT_FALSE(shot.rocket);
}

TEST(Weapon, ARocketThatBringsTheBaseDownGoesAtOnceAndKeepsTheShot) {
  Battle battle;
  battle.base(Side::Green).life = 2;
  RocketAtBase shot(battle);
  EXPECT_FLOAT_EQ(battle.base(Side::Green).life, -1);  // nothing holds it at 0
  EXPECT_EQ(battle.Get<Image>("GreenFill").fillAmount, 0.0f);
  EXPECT_EQ(battle.match().gameState, GameState::Win);
  EXPECT_FALSE(shot.rocket);
  battle.RunFor(2, 0.02);
  EXPECT_EQ(shot.shooter.shoot, 1);
}

}  // namespace
}  // namespace kale
