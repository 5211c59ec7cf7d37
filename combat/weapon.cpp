/*
 * Turns a weapon's contact with the opposing base into damage and, once the base has no life left,
 * into the end of the match. The contact handler picks the bar, the flash and the result by side,
 * then passes them on as one hit to the rocket or the melee path. Both paths first take life if
 * any is left and then test for the fall, so the last blow does both in one contact. A rocket is
 * spent on the base, while a melee weapon stays.
 */
#include "combat/weapon.h"

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "combat/rocket.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
// Taken from a base's life, which is a float; hits on soldiers use the launcher's own whole
// number.
constexpr float kRocketDamage = 3;
constexpr float kBlowDamage = 1;
constexpr float kShotReleaseAfterBase = 1.5f;  // game seconds
// A knocked-off brick flies from a point beside it, chosen by the same draw that shifts the
// enemy's blow strength, and is cleared away a little later.
constexpr float kBrickPushSpread = 3;
constexpr float kBrickPushRadius = 10;
constexpr float kBrickPushLift = 1;
constexpr float kBrickLifetime = 3;

void Flash(const Ref<Image>& flash) {
  Require(flash->GetComponent<Animator>()).SetTrigger(anim::kColor);
}

// A base with 30 of 60 life fills half the bar. The registered range keeps an authored `baseLife`
// above zero, so the division holds.
void ShowLife(const Ref<Image>& fill, const Nexus& base) {
  fill->SetFillAmount(base.life / base.baseLife);
}
}  // namespace

// A side's weapon reacts only to the other side's base, so touching its own does nothing.
void Weapon::OnTriggerEnter(const Contact& contact) {
  GameObject& other = *contact.other;
  if (midMan == MidMan::Player && other.CompareTag(tags::kGreenDiamond)) {
    MyGameManager& match = *cornerman->gameManager;
    HitBase({Require(other.GetComponent<Nexus>()), other, match.greenFillImage,
             match.greenDiamondWhite, GameState::Win});
  }
  if (midMan == MidMan::Green && other.CompareTag(tags::kBlueDiamond)) {
    MyGameManager& match = *cornerman->gameManager;
    HitBase({Require(other.GetComponent<Nexus>()), other, match.playerFillImage,
             match.playerDiamondWhite, GameState::Lose});
  }
}

void Weapon::HitBase(const BaseHit& hit) {
  if (ranged)
    RocketHit(hit);
  else
    MeleeHit(hit);
}

void Weapon::RocketHit(const BaseHit& hit) {
  Nexus& base = hit.base;
  if (base.life > 0) {
    base.life -= kRocketDamage;
    PlaySound(world(), "rocket_impact", node().position());
    if (hit.result == GameState::Lose) Rumble(world(), "base_hit");
    ShowLife(hit.fill, base);
    Flash(hit.flash);
    base.isAttacked = true;
    StartRoutine("RangedDelay");
  }
  // A base left standing ends the contact here, and RangedDelay removes the rocket later. A base
  // at 2 life drops to -1 and goes on below, where the rocket is destroyed at once.
  if (base.life > 0) return;
  // Every contact with a fallen base repeats the defeat.
  cornerman->gameManager->gameState = hit.result;
  cornerman->goToBase = false;
  hit.fill->SetFillAmount(0);
  Flash(hit.flash);
  BaseFalls(hit);
  world().Destroy(gameObject().ref());
}

void Weapon::MeleeHit(const BaseHit& hit) {
  Nexus& base = hit.base;
  // A soldier fighting a soldier does the base no harm with its swings.
  if (base.life > 0 && !cornerman->attackingCreep) {
    // A brick that no longer exists cancels the whole blow, damage included, whereas an empty
    // brick list does not.
    if (!KnockOffBrick()) return;
    base.life -= kBlowDamage;
    if (hit.result == GameState::Lose) Rumble(world(), "base_hit");
    ShowLife(hit.fill, base);
    Flash(hit.flash);
    base.isAttacked = true;
  }
  // Also stops a soldier busy with another soldier, unless the base has already fallen.
  if (base.life > 0) return;
  cornerman->gameManager->gameState = hit.result;
  hit.fill->SetFillAmount(0);
  Flash(hit.flash);
  cornerman->goToBase = false;
  BaseFalls(hit);
}

void Weapon::BaseFalls(const BaseHit& hit) {
  if (GameObject* first = hit.hitVolume.node().GetChild(0)) world().Destroy(first->ref());
}

// Returns whether the blow counts. The brick is taken off the list before it is checked, so an
// entry for a missing brick costs one blow and is not met again.
bool Weapon::KnockOffBrick() {
  AIManager& own = *cornerman->aIManager;
  AIManager& enemy = *own.enemyAI;
  std::vector<ObjectRef>& bricks = enemy.kale->aLL;
  if (bricks.empty()) return true;
  brick = bricks.back();
  bricks.pop_back();
  float r = world().random().Range(-1.0f, 1.0f);
  // The draw is added to the enemy's strength for good, so the shifts build up from blow to blow,
  // even when the brick turns out to be gone.
  enemy.explosionForce += r;
  // A brick listed twice may have gone with an earlier blow.
  GameObject* b = brick.TryGet();
  if (!b) return false;
  RigidBody& body = Require(b->GetComponent<RigidBody>());
  // A kinematic body ignores forces, so this has to come before the push.
  body.SetKinematic(false);
  Vec3 at = b->node().position();
  // The push starts beside the brick on the x axis: a draw of 0.5 puts it 1.5 units towards +x,
  // which drives the brick towards -x.
  body.AddExplosionForce(own.explosionForce, {at.x + kBrickPushSpread * r, at.y, at.z},
                         kBrickPushRadius, kBrickPushLift);
  world().Destroy(brick, kBrickLifetime);
  return true;
}

// The rocket is hidden at once but lives on through the wait, because it still has to reset its
// soldier's `shoot` before it is destroyed.
Routine Weapon::RangedDelay() {
  releasing_ = true;
  Require(GetComponent<MeshRenderer>()).SetEnabled(false);
  rocketParticle->SetActive(false);
  co_await WaitSeconds{kShotReleaseAfterBase};
  cornerman->shoot = 0;
  world().Destroy(gameObject().ref());
}

KALE_COMPONENT(Weapon)
    .field("midMan", &Weapon::midMan)
    .field("rocketParticle", &Weapon::rocketParticle)
    .required("a rocket shows and hides its flame", SetBy::Template,
              [](const Weapon& w) { return w.ranged; })
    .field("particle", &Weapon::particle)
    .field("cornerman", &Weapon::cornerman)
    .required("a blow on a base reads its soldier", SetBy::Template,
              [](const Weapon& w) { return !w.ranged; })
    .field("rocket", &Weapon::rocket)
    .field("ranged", &Weapon::ranged)
    .field("brick", &Weapon::brick)
    .routine("RangedDelay", &Weapon::RangedDelay)
    .validate(CheckWeapon);

}  // namespace kale
