/*
 * Steps one rocket shot per frame while shoot is set, with summon holding its stage between
 * frames. OnFrame launches at stage 0, then flies the rocket at its target; arrival at a soldier
 * leads through Fly to HitSoldier, which takes life and reports it to the roster. Both a hit and a
 * vanished target end in the soldier's ShootM and the rocket's destruction.
 */
#include "combat/rocket.h"

#include "combat/cornerman_manager.h"
#include "combat/soldier_roster.h"
#include "combat/weapon.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_world.h"
#include "engine/registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {
constexpr float kFlightSpeed = 20;
constexpr int kRocketDamage = 3;
}  // namespace

void Rocket::OnFrame() {
  if (!shoot) return;
  // A new rocket also takes its first flight step in this frame. Once summon is past 0, a rocket
  // that is gone is not replaced, and the step ends below.
  if (summon == 0) Launch();
  GameObject* flying = rocket.TryGet();
  if (!flying) return;
  GameObject* aim = target.TryGet();
  if (!aim) {
    // The target fell to someone else: this shot is spent.
    cornerman->ShootM();
    world().Destroy(rocket);
    return;
  }
  Fly(*flying, *aim);
}

void Rocket::Launch() {
  rocket = world().CopyAsChild(rocketPrefab, *rocketPos);
  // Counted as launched before anything else can fail, so a bad template launches once.
  summon = 1;
  shooting = false;
  waitTime = world().random().Range(0.4f, 0.6f);
  cornerman->animator->SetBool(anim::kAttack, false);
  Weapon& weapon = Require(rocket->GetComponent<Weapon>());
  weapon.cornerman = cornerman;
  weapon.rocketParticle->SetActive(true);
  // Gives the copied weapon a way back to this launcher.
  weapon.rocket = Ref<Rocket>(this);
  if (!particle) ThrowMissing("launch effect template");
  world().CopyAsChild(particle, *particlePos);
}

void Rocket::Fly(GameObject& flying, GameObject& aim) {
  Vec3 to = aim.node().position();
  Node& node = flying.node();
  // The target's position is read afresh each frame, so the rocket follows a moving one. With a
  // deltaTime of 0.02 a step is at most 0.4 units.
  node.SetPosition(MoveTowards(node.position(), to, kFlightSpeed * world().time().deltaTime));
  // A rocket aimed at a base meets no soldier here; its weapon deals with the base.
  if (summon == 1 && ApproxEqual(node.position(), to) &&
      (aim.CompareTag(tags::kBlue) || aim.CompareTag(tags::kGreen)))
    HitSoldier(flying, aim);
}

void Rocket::HitSoldier(GameObject& flying, GameObject& struck) {
  Weapon* weapon = flying.GetComponent<Weapon>();
  Require(flying.GetComponent<MeshRenderer>()).SetEnabled(false);
  Require(weapon).rocketParticle->SetActive(false);
  PlaySound(world(), "rocket_impact", flying.node().position());
  CornermanManager& shooter = *cornerman;
  CornermanManager& enemy = Require(SoldierOf(struck));
  if (enemy.life >= 1) {
    enemy.life -= kRocketDamage;
    enemy.canAttack = true;
    // The roster orders soldiers by life, so it must hear of the loss to sort again.
    world().GetService<SoldierRoster>().Changed(struck);
  }
  shooter.LetStrikeBack(gameObject());
  // Life is not clamped: 2 becomes -1, hence the test for zero or below.
  if (enemy.life <= 0) {
    enemy.Die(*shooter.gameManager);
    shooter.target = nullptr;
    // The roster keeps each soldier's aim for the frame, so this follows the clearing of target.
    world().GetService<SoldierRoster>().Aimed(shooter);
  }
  shooter.ShootM();
  // Fly strikes only at stage 1, so this rocket cannot hit twice.
  summon = 2;
  world().Destroy(rocket);
}

// Target and rocket are not marked required, as OnFrame copes with either being empty.
KALE_COMPONENT(Rocket)
    .field("cornerman", &Rocket::cornerman)
    .required("every launch reads its soldier", SetBy::Template)
    .field("target", &Rocket::target)
    .field("rocketPos", &Rocket::rocketPos)
    .required("rockets are launched there", SetBy::Template)
    .field("particlePos", &Rocket::particlePos)
    .required("the launch effect is made there", SetBy::Template)
    .field("rocket", &Rocket::rocket)
    .field("rocketPrefab", &Rocket::rocketPrefab)
    .required("every launch copies it", SetBy::Template)
    .carries<Weapon, MeshRenderer>("a rocket hits and hides through them", SetBy::Template)
    .field("particle", &Rocket::particle)
    .required("every launch copies it as the launch effect", SetBy::Template)
    .field("shoot", &Rocket::shoot)
    .field("shooting", &Rocket::shooting)
    .field("summon", &Rocket::summon)
    .field("waitTime", &Rocket::waitTime)
    .validate(CheckLauncher);

}  // namespace kale
