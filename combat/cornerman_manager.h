// A soldier: its record, its searches, its frame step (wait, choose, walk, strike), its blows on
// soldiers and the release of a ranged soldier's next shot.
#pragma once

#include <cstdint>
#include <string_view>

#include "combat/soldier_list.h"
#include "combat/soldier_roster.h"
#include "engine/component.h"
#include "vocabulary/enums.h"

namespace kale {

class Validation;

class Animator;
class MyGameManager;
class Text;
class AIManager;
class Rocket;
template <class T>
class TypeBuilder;

class CornermanManager : public Component {
 public:
  FightWhom fightWhom = FightWhom::Blue;
  Cornerman cornerman = Cornerman::Player;
  CreepType creepType = CreepType::Melee;
  Quat straightQ, rightQ, leftQ;
  int ID = 0;
  int life = 3;
  int attack = 0;
  int setOffset = 0;
  int calculateDelay = 0;
  int reset = 0;
  int shoot = 0;
  int setWin = 0;
  float zOffSet = 0;
  float xOffSet = 0;
  float delay = 0;
  float zOffSetForBase = 0;
  float attackRandomTurn = 0;
  float xOffSetForBase = 0;
  Ref<Animator> animator;
  Ref<MyGameManager> gameManager;
  bool goToBase = false;
  bool goToTarget = false;
  bool canAttack = false;
  bool attackRange = false;
  bool attackingCreep = false;
  ObjectRef closest;
  ObjectRef target;
  ObjectRef closestFriend;
  ObjectRef friend_;  // "friend" in content and probes
  // The enemies of the last search; shared with every soldier that searched the same tag in the
  // same state of the battle.
  SoldierList enemies;
  SoldierList friends;
  NodeRef enemyBase;
  Ref<Rocket> rocket;
  Ref<AIManager> aIManager;

  void OnCreate() override;
  void OnFrame() override;

  // The searches. Each refills its list and returns what it found.
  ObjectRef FindClosestEnemy(std::string_view tag);
  ObjectRef FindClosestFriend(std::string_view tag, FightWhom _fightWhom);
  ObjectRef FindFirend(std::string_view tag, FightWhom _fightWhom, NodeRef _base);

  // One melee blow on `target`; the attack animation calls it as the blow lands.
  void Hit();
  // Releases the next shot two seconds (real time) from now.
  void ShootM();
  void Shoot(NodeRef) {}
  Routine CanShoot();

  // Takes this soldier out of the battle: off its builder's list and its team's count, then
  // destroyed. `labels` is the match controller of whoever dealt the killing blow. A second
  // blow in the frame of its death (it stays in play until the frame ends) changes nothing.
  void Die(MyGameManager& labels);

  // Every soldier among `enemies` standing in range with `attacked` as its target may strike:
  // a blow or a rocket from `attacked` wakes up those waiting for their turn.
  void LetStrikeBack(const GameObject& attacked);

  bool isRanged() const { return creepType == CreepType::Ranged; }

 private:
  friend class SoldierRoster;
  friend class TypeBuilder<CornermanManager>;
  static void Describe(TypeBuilder<CornermanManager>& type);

  // The enemy search; the roster it searched stays valid until the next change of the battle.
  const SoldierRoster::Team& SearchEnemies(std::string_view tag);
  // The search without the list: only `closest` (and where it was found).
  const SoldierRoster::Team& SearchNearestEnemy(int tagId);

  // The frame step's parts, in the order they run; each returns false when the step ends.
  bool WaitStartDelay();
  void DrawOffsets();
  bool ReactToMatchEnd();
  void ChooseTarget(int enemyTagId);
  void ChooseGoal();
  bool Engage();
  void EngageTarget(CornermanManager& enemy);
  void EngageBase();
  void Fire(NodeRef at);
  void WalkingSetUp();
  void ReleaseStrandedShot();
  void WalkTo(const Vec3& aim, const Vec3& facing);
  // Turns the soldier to look at `point`, as Node::LookAt does, reusing the last turn's
  // rotation when the direction to look in is the same.
  void Face(const Vec3& point);

  void SetAnimation(std::string_view name, bool value);
  // The roster of this soldier's world. A world's services last as long as the world, so its
  // address is kept rather than looked up by type at every search and step.
  SoldierRoster& Roster() {
    World& w = world();
    if (rosterWorld_ != &w) {
      roster_ = &w.GetService<SoldierRoster>();
      rosterWorld_ = &w;
    }
    return *roster_;
  }

  int canWaitShoot = 0;
  // Set by the first death: a soldier struck again in the frame it died is not counted again.
  bool dead_ = false;
  // This soldier's place in its team's roster, valid while the stamp matches.
  int rosterSlot_ = -1;
  uint64_t rosterStamp_ = 0;
  // Where the last enemy search found `closest` in the enemies' roster, for the next search.
  int closestSlot_ = -1;
  uint64_t closestStamp_ = 0;
  // The id of the tag this soldier's side searches, looked up once for the side it was found
  // for (an id stands once its tag is declared).
  int enemyTagId_ = -1;
  Cornerman enemyTagSide_ = Cornerman::Player;
  // The direction of the last turn by Face and the rotation that looks along it; `faced_` once
  // there is one.
  SoldierRoster* roster_ = nullptr;
  const World* rosterWorld_ = nullptr;
  bool faced_ = false;
  Vec3 facedDirection_;
  Quat facedLook_;
};

// The soldier component of an object, or nullptr.
CornermanManager* SoldierOf(const GameObject& object);
// A team's soldier-count label shows `count` and pulses ("scale").
void ShowSoldierCount(Text& label, int count);

// A soldier carries its team's tag (combat_checks.cpp).
void CheckSoldier(const CornermanManager& s, Validation& v);

}  // namespace kale
