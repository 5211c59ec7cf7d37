// Blows on soldiers, a soldier's death with its team's count, and the release of a ranged
// soldier's next shot.
#include <algorithm>
#include <string>

#include "builder/ai_manager.h"
#include "combat/cornerman_manager.h"
#include "combat/soldier_roster.h"
#include "engine/animation/animator.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
constexpr float kShotRelease = 2.0f;  // real seconds
}  // namespace

void ShowSoldierCount(Text& label, int count) {
  label.SetText(std::to_string(count));
  Require(label.GetComponent<Animator>()).SetTrigger(anim::kScale);
}

void CornermanManager::Hit() {
  GameObject* struck = target.TryGet();
  if (!struck) return;
  CornermanManager& enemy = Require(SoldierOf(*struck));
  if (enemy.life >= 1) {
    enemy.life -= 1;
    enemy.canAttack = true;
    Roster().Changed(*struck);
  }
  LetStrikeBack(gameObject());
  if (enemy.life <= 0) {
    enemy.Die(*gameManager);
    target = nullptr;
    Roster().Aimed(*this);
  }
}

void CornermanManager::LetStrikeBack(const GameObject& attacked) {
  auto wake = [&](CornermanManager* e) {
    if (e && e->attackRange && e->target.TryGet() == &attacked) e->canAttack = true;
  };
  // A list from the roster holds the same soldiers as its team, which the roster follows: it
  // knows who stands in range of whom without reading every soldier at every blow. Who is woken
  // does not depend on the order.
  if (Roster().WakeStrikers(enemies, attacked)) return;
  for (const ObjectRef& entry : enemies) {
    const GameObject* o = entry.TryGet();
    wake(o ? SoldierOf(*o) : nullptr);
  }
}

void CornermanManager::Die(MyGameManager& labels) {
  if (dead_) return;
  dead_ = true;
  if (AIManager* builder = aIManager.TryGet()) {
    // An entry that moves into the place of a removed one is not looked at again.
    std::vector<ObjectRef>& creeps = builder->creeps;
    for (size_t i = 0; i < creeps.size(); ++i) {
      const GameObject* o = creeps[i].TryGet();
      const CornermanManager* s = o ? SoldierOf(*o) : nullptr;
      if (s && s->ID == ID) creeps.erase(creeps.begin() + std::ptrdiff_t(i));
    }
    bool blue = gameObject().CompareTag(tags::kBlue);
    bool green = gameObject().CompareTag(tags::kGreen);
    int& count = isRanged() ? builder->rangedCount : builder->meleeCount;
    count = std::max(count - 1, 0);
    if (blue)
      ShowSoldierCount(*(isRanged() ? labels.blueRangedCreepText : labels.blueMeleeCreepText),
                       count);
    if (green)
      ShowSoldierCount(*(isRanged() ? labels.greenRangedCreepText : labels.greenMeleeCreepText),
                       count);
  }
  world().Destroy(gameObject().ref());
}

void CornermanManager::ShootM() {
  StartRoutine("CanShoot");
}

Routine CornermanManager::CanShoot() {
  if (canWaitShoot != 0) {
    // A second release while one waits cancels nothing: the first still clears the shot.
    canWaitShoot = 0;
    co_return;
  }
  canWaitShoot = 1;
  co_await WaitRealSeconds{kShotRelease};
  shoot = 0;
  canWaitShoot = 0;
}

}  // namespace kale
