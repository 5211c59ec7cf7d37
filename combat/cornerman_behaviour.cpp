// The soldier's frame step: a short random start delay, the end of the match, the choice of a
// target, walking to it or to the enemy base, and standing to strike in range.
#include "builder/ai_manager.h"
#include "combat/cornerman_manager.h"
#include "combat/rocket.h"
#include "combat/soldier_roster.h"
#include "combat/weapon.h"
#include "engine/animation/animator.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
constexpr float kMaxStartDelay = 0.5f;
constexpr float kTurnRange = 100000000.0f;
constexpr float kMeleeRange = 2.5f;    // squared distance
constexpr float kRangedRange = 12.0f;  // squared distance
constexpr float kWalkSpeed = 5.0f;
}  // namespace

void CornermanManager::OnFrame() {
  Roster().PrefetchAfter(*this);
  if (!WaitStartDelay()) return;
  DrawOffsets();
  std::string_view enemyTag;
  if (cornerman == Cornerman::Green)
    enemyTag = tags::kBlue;
  else if (cornerman == Cornerman::Player)
    enemyTag = tags::kGreen;
  else
    return;  // yellow and purple soldiers stand where they are
  if (!ReactToMatchEnd()) return;
  if (enemyTagId_ < 0 || enemyTagSide_ != cornerman) {
    enemyTagId_ = FindTag(enemyTag);
    enemyTagSide_ = cornerman;
  }
  ChooseTarget(enemyTagId_);
  ChooseGoal();
  if (!Engage()) return;
  if (goToTarget) {
    if (reset == 0) WalkingSetUp();
    Vec3 aim = target->node().position();
    WalkTo({aim.x + xOffSet, 0, aim.z + zOffSet}, aim);
  }
  if (goToBase) {
    if (reset == 0) WalkingSetUp();
    Vec3 base = enemyBase->node().position();
    WalkTo({base.x + xOffSetForBase, 0, base.z + zOffSetForBase},
           aIManager->enemyBaseLookAtPos->node().position());
  }
}

bool CornermanManager::WaitStartDelay() {
  if (calculateDelay == 0) {
    delay = world().random().Range(0.0f, kMaxStartDelay);
    calculateDelay = 1;
    attackRandomTurn = world().random().Range(-kTurnRange, kTurnRange);
  }
  delay -= world().time().deltaTime;
  return delay <= 0;
}

void CornermanManager::DrawOffsets() {
  if (setOffset != 0) return;
  Random& random = world().random();
  xOffSet = random.Range(-1.0f, 1.0f);
  zOffSet = random.Range(0.0f, 1.0f);
  zOffSetForBase = random.Range(-1.0f, 1.0f);
  xOffSetForBase = random.Range(0.0f, 1.0f);
  setOffset = 1;
}

bool CornermanManager::ReactToMatchEnd() {
  GameState state = gameManager->gameState;
  if (state != GameState::Lose && state != GameState::Win) return true;
  if (setWin == 0) {
    SetAnimation(anim::kRun, false);
    SetAnimation(anim::kAttack, false);
    SetAnimation(anim::kSoldierIdle, false);
    // The green team celebrates the player's defeat, and the other way round.
    bool greenWon = state == GameState::Lose;
    bool celebrates = (cornerman == Cornerman::Green) == greenWon;
    animator->SetTrigger(celebrates ? anim::kVictory : anim::kDefeat);
    setWin = 1;
  }
  if (state == GameState::Lose) {
    // The losing side's soldiers stand on the ground and look home, every frame from now on.
    Vec3 local = node().localPosition();
    node().SetLocalPosition({local.x, 0, local.z});
    Roster().Moved(*this);
    Face(aIManager->spawnPointMelee->node().position());
  }
  return false;
}

void CornermanManager::ChooseTarget(int enemyTagId) {
  // The search's list is the ordered one unless there is nothing to order.
  const SoldierRoster::Team& team = SearchNearestEnemy(enemyTagId);
  if (team.found.empty() || !team.allSoldiers) {
    enemies.Share(team.found);
    if (enemies.empty()) return;
    // An enemy list that holds something other than soldiers cannot be put in order.
    ThrowMissing("soldier component on a tagged enemy");
  }
  enemies.Share(team.ordered);
  target = enemies[0];
  Roster().Aimed(*this);
}

void CornermanManager::ChooseGoal() {
  if (target) {
    goToTarget = true;
    goToBase = false;
  } else if (enemyBase) {
    goToBase = true;
    goToTarget = false;
  }
  if (!enemyBase) goToBase = false;
}

bool CornermanManager::Engage() {
  if (GameObject* enemy = target.TryGet()) {
    EngageTarget(Require(SoldierOf(*enemy)));
    return true;
  }
  if (!enemyBase) return false;
  EngageBase();
  return true;
}

void CornermanManager::EngageTarget(CornermanManager& enemy) {
  Vec3 at = enemy.node().position();
  float range = isRanged() ? kRangedRange : kMeleeRange;
  if (SqrDistance(node().position(), at) >= range) return;
  attackRange = true;
  Roster().Aimed(*this);
  goToTarget = false;
  reset = 0;
  Face(at);
  SetAnimation(anim::kRun, false);
  SetAnimation(anim::kSoldierIdle, true);
  if (attackRandomTurn > enemy.attackRandomTurn) canAttack = true;
  if (!canAttack) return;
  SetAnimation(anim::kSoldierIdle, false);
  SetAnimation(anim::kAttack, true);
  if (isRanged())
    Fire(target);
  else
    attackingCreep = true;
}

void CornermanManager::EngageBase() {
  Vec3 base = enemyBase->node().position();
  Vec3 aim{base.x + xOffSetForBase, 0, base.z + zOffSetForBase};
  Vec3 here = node().position();
  float range = isRanged() ? kRangedRange : kMeleeRange;
  // Only the ground distance counts: the base may stand higher or lower than its attackers.
  if (SqrDistance({here.x, 0, here.z}, aim) >= range) return;
  goToBase = false;
  if (!isRanged()) attackingCreep = false;
  Face(aIManager->enemyBaseLookAtPos->node().position());
  SetAnimation(anim::kRun, false);
  SetAnimation(anim::kAttack, true);
  if (isRanged()) Fire(enemyBase);
}

void CornermanManager::Fire(NodeRef at) {
  if (shoot != 0) return;
  Rocket& launcher = *rocket;
  launcher.summon = 0;
  launcher.shoot = true;
  launcher.target = at;
  shoot = 1;
}

void CornermanManager::WalkingSetUp() {
  if (isRanged()) ReleaseStrandedShot();
  canAttack = false;
  attackRange = false;
  Roster().Aimed(*this);
  attack = 0;
  setOffset = 0;
  calculateDelay = 0;
  gameManager->setRoads = 0;
  SetAnimation(anim::kSoldierIdle, false);
  SetAnimation(anim::kAttack, false);
  SetAnimation(anim::kRun, true);
  reset = 1;
}

void CornermanManager::ReleaseStrandedShot() {
  Rocket& launcher = *rocket;
  // Stopping the launcher strands its shot: a rocket still to launch never will, and one in
  // flight is no longer moved or tested. Either would keep this soldier from firing for the
  // rest of the match, so the rocket goes and the shot is released as after a lost target. A
  // rocket that has touched a base already releases the shot itself.
  if (launcher.shoot && shoot != 0) {
    GameObject* inFlight = launcher.rocket.TryGet();
    Weapon* weapon = inFlight ? inFlight->GetComponent<Weapon>() : nullptr;
    bool releasing = weapon && weapon->releasingShot();
    if (launcher.summon == 0 || (launcher.summon == 1 && inFlight && !releasing)) {
      if (launcher.summon == 1) world().Destroy(launcher.rocket);
      ShootM();
    }
  }
  launcher.shoot = false;
}

void CornermanManager::WalkTo(const Vec3& aim, const Vec3& facing) {
  // A turn leaves the soldier standing where it stood, so where it stands is read before the
  // turn: read between the turn and the step, it would be worked out again, and the step would
  // then mark the soldier's children moved a second time.
  Node& n = node();
  Vec3 here = n.position();
  Face(facing);
  float step = kWalkSpeed * world().time().deltaTime;
  n.SetPosition(MoveTowards(here, {aim.x, here.y, aim.z}, step));
  Roster().Moved(*this);
}

void CornermanManager::Face(const Vec3& point) {
  Node& n = node();
  Vec3 direction = point - n.position();
  // The physics hands the soldier's rotation back every step, a rounding away from the turn it
  // was given, so the turn is made every frame; only its rotation is kept while the direction
  // stays the same.
  if (!faced_ || !SameBits(direction, facedDirection_)) {
    if (direction.SqrLength() < 1e-12f) return;  // standing on the point: no turn, as LookAt
    facedDirection_ = direction;
    facedLook_ = Quat::LookRotation(direction, Vec3::Up());
    faced_ = true;
  }
  n.SetRotation(facedLook_);
}

void CornermanManager::SetAnimation(std::string_view name, bool value) {
  animator->SetBool(name, value);
}

}  // namespace kale
