// The builder's frame step: its state machine.
#include "builder/ai_manager.h"

#include <algorithm>

#include "builder/builder_steps.h"
#include "builder/tuning.h"
#include "castle/tower.h"
#include "combat/nexus.h"
#include "engine/animation/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/weapon_trail.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"

namespace kale {

using namespace tuning;

void AIManager::SetBool(std::string_view name, bool value) {
  animator->SetBool(name, value);
}

void AIManager::Enter(PlayState state) {
  calculateDelay = 0;
  playState = state;
  shuffleTowers = 0;
  arrived = false;
}

bool AIManager::ArrivalTestHolds() const {
  return Arrived(*navMeshAgent);
}

void AIManager::OnFrame() {
  MyGameManager& gm = *gameManager;
  if (isPlayer() && node().position().y < kFallenHeight) {
    fell = false;
    gm.gameState = GameState::Lose;
    rigid->SetKinematic(true);
  }
  if (gm.blueAIManager->creeps.empty()) myNexus->isAttacked = false;
  if (gm.gameState == GameState::Lose || gm.gameState == GameState::Win) {
    ReactToMatchEnd(gm);
    return;
  }
  if (gm.gameState != GameState::Start) return;
  HoldHeight();
  if (choppingTowers) {
    SetBool(anim::kIdle, false);
    SetBool(anim::kChop, true);
    choppingTowers = false;
  }
  if (!isPlayer() && gm.ChoppedHPTower) HPTowerTaken(gm);
  if (gm.HPTowerIsActive) HeadForHPTower(gm);
  if (playState == PlayState::GoToCollect && WalkToTower(gm)) return;
  if (playState == PlayState::BackToBase) WalkHome();
}

void AIManager::ReactToMatchEnd(MyGameManager& gm) {
  bool won = gm.gameState == GameState::Win;
  if (setWin == 0) {
    if (isPlayer()) {
      if (won || !fell) rigid->SetKinematic(true);
      joystickMotor->canMove = false;
    }
    playState = PlayState::none;
    StopAllRoutines();
    // The icons of the last strike still fade out: the pose that follows never stands idle,
    // which is what hides them otherwise, and they would hang in the air while the end camera
    // circles the builder.
    StartRoutine("SetCanvasGroupAlpha");
    navMeshAgent->SetEnabled(false);
    SetBool(anim::kIdle, false);
    SetBool(anim::kChop, false);
    SetBool(anim::kWalk, false);
    // The player's builder celebrates a win; every other builder celebrates the player's loss.
    animator->SetTrigger(won == isPlayer() ? anim::kVictory : anim::kDefeat);
    if (won) node().LookAt(spawnPointMelee->node().position());
    if (isPlayer()) {
      if (won) {
        // The level loader sits above the builders: its progress rule is reached by name.
        manager->CallOperation("AdvanceLevel");
        manager->win = true;
      } else {
        manager->lose = true;
      }
    }
    setWin = 1;
  }
  if (!won) node().LookAt(spawnPointMelee->node().position());
}

void AIManager::HoldHeight() {
  if (fell) return;
  Vec3 p = node().position();
  node().SetPosition({p.x, StartPos.y, p.z});
}

void AIManager::HPTowerTaken(MyGameManager& gm) {
  HPTowerGone(gm);
  gm.ChoppedHPTower = false;
}

void AIManager::HPTowerGone(MyGameManager& gm) {
  // Its next blows are meant for its towers again, not for a tower that has fallen.
  HP = false;
  if (isPlayer()) {
    Release();
    return;
  }
  if (collectibleTowers.size() <= kRegrowthThreshold) {
    StartRoutine("ReGrowTowers");
  } else if (myNexus->isAttacked && collectedBricks >= kTowerLoad) {
    Enter(PlayState::BackToBase);
  } else if (gm.gameState == GameState::Start) {
    Enter(PlayState::GoToCollect);
  }
}

void AIManager::HeadForHPTower(MyGameManager&) {
  if (isPlayer()) {
    if (HPTower && SqrDistance(node().position(), HPTower->node().position()) < kReachSquared) {
      playState = PlayState::GoToCollectHP;
      if (calcHP == 0) {
        HP = true;
        joystickMotor->canMove = false;
        rigid->SetKinematic(true);
        SetBool(anim::kIdle, false);
        SetBool(anim::kWalk, false);
        chopCount = 0;
        regrowingTowers = false;
        SetBool(anim::kChop, true);
        calcHP = 1;
      }
    }
    WalkAnimationRule();
    return;
  }
  if (arrived) return;
  // Once per match a computer-driven builder drops what it was doing for the HP tower.
  if (calcHP == 0 || calcHP == 1) {
    playState = PlayState::GoToCollectHP;
    SetBool(anim::kIdle, false);
    SetBool(anim::kWalk, true);
    navMeshAgent->SetEnabled(true);
    calcHP = 2;
    chopCount = 0;
  }
  if (playState != PlayState::GoToCollectHP) return;
  navMeshAgent->SetDestination(HPTowerPos->node().position());
  if (calcHP == 2) {
    navMeshAgent->radius = kAgentRadius;
    calcHP = 3;
  }
  if (!arrived && ArrivalTestHolds()) {
    HP = true;
    regrowingTowers = false;
    node().LookAt(HPTower->node().position());
    SetBool(anim::kWalk, false);
    SetBool(anim::kChop, true);
    SimpleTrail->Activate();
    playState = PlayState::CollectHP;
    arrived = true;
  }
}

bool AIManager::Pausing(float from, float to) {
  return kale::Pausing(world(), calculateDelay, delay, from, to);
}

bool AIManager::WalkToTower(MyGameManager&) {
  if (isPlayer()) {
    PlayerApproach();
    WalkAnimationRule();
  }
  if (Pausing(kTowerPauseFrom, kTowerPauseTo)) return true;
  if (isPlayer()) return false;
  if (shuffleTowers == 0) {
    // With no tower left standing the builder waits where it is for a regrowth.
    if (collectibleTowers.empty()) return true;
    selectedTower = world().random().Range(0, int(collectibleTowers.size()));
    int id =
        Require(collectibleTowersTransform.at(size_t(selectedTower))->GetComponent<Tower>()).ID;
    selectedTowerArchive.push_back(id);
    selectedTowerArchiveForTransform.push_back(id);
    selectedTowerArchiveForBricks.push_back(id);
    SetBool(anim::kIdle, false);
    SetBool(anim::kWalk, true);
    navMeshAgent->SetEnabled(true);
    chopCount = 0;
    regrowingTowers = false;
    shuffleTowers = 1;
  }
  navMeshAgent->SetDestination(collectibleTowers.at(size_t(selectedTower))->node().position());
  if (shuffleTowers == 1) {
    navMeshAgent->radius = kAgentRadius;
    shuffleTowers = 2;
  }
  // The attack switch and the arrival test are both evaluated in this frame.
  if (myNexus->isAttacked && shuffleTowers != 0 && collectedBricks >= kTowerLoad)
    Enter(PlayState::BackToBase);
  if (!arrived && ArrivalTestHolds()) {
    node().LookAt(collectibleTowersTransform.at(size_t(selectedTower))->node().position());
    SetBool(anim::kWalk, false);
    SetBool(anim::kChop, true);
    SimpleTrail->Activate();
    playState = PlayState::Collect;
    arrived = true;
    return true;
  }
  return false;
}

void AIManager::PlayerApproach() {
  myTargetTower = FindClosestTower(tags::kMyTower);
  GameObject* target = myTargetTower.TryGet();
  if (!target || choppingTowers || regrowingTowers ||
      SqrDistance(node().position(), target->node().position()) >= kReachSquared)
    return;
  // The other team's towers carry the same tag (and may carry the same numbers): stopping at one
  // would chop a tower of ours from afar, or a stale choice. Only our own towers stop us.
  if (std::none_of(collectibleTowersTransform.begin(), collectibleTowersTransform.end(),
                   [&](const ObjectRef& t) { return t.TryGet() == target; }))
    return;
  node().LookAt(target->node().position());
  if (shuffleTowers != 0) return;
  joystickMotor->canMove = false;
  rigid->SetKinematic(true);
  SetBool(anim::kIdle, false);
  SetBool(anim::kWalk, false);
  chopCount = 0;
  regrowingTowers = false;
  int id = Require(target->GetComponent<Tower>()).ID;
  for (size_t i = 0; i < collectibleTowers.size(); ++i) {
    if (Require(collectibleTowers[i]->GetComponent<Tower>()).ID != id) continue;
    selectedTower = int(i);
    selectedTowerArchive.push_back(id);
    selectedTowerArchiveForTransform.push_back(id);
    selectedTowerArchiveForBricks.push_back(id);
  }
  SetBool(anim::kChop, true);
  shuffleTowers = 1;
  playState = PlayState::Collect;
}

void AIManager::WalkAnimationRule() {
  bool moving = rigid->velocity() != Vec3::Zero();
  if (moving && joystickMotor->canMove) {
    SetBool(anim::kIdle, false);
    SetBool(anim::kChop, false);
    SetBool(anim::kWalk, true);
  } else if (!moving && !rigid->isKinematic() && joystickMotor->canMove) {
    SetBool(anim::kChop, false);
    SetBool(anim::kWalk, false);
    SetBool(anim::kIdle, true);
  }
}

void AIManager::WalkHome() {
  if (Pausing(kHomePauseFrom, kHomePauseTo)) return;
  if (isPlayer()) return;
  if (shuffleTowers == 0) {
    SetBool(anim::kIdle, false);
    SetBool(anim::kWalk, true);
    navMeshAgent->SetEnabled(true);
    chopCount = 0;
    regrowingTowers = false;
    // The green builder picks one of its two pads each trip.
    if (midMan == MidMan::Green)
      _base = world().random().Range(0, 2) != 0 ? spawnPointMelee : spawnPointRanged;
    shuffleTowers = 1;
  }
  navMeshAgent->SetDestination(_base->node().position());
  if (!arrived && ArrivalTestHolds()) {
    SetBool(anim::kWalk, false);
    SetBool(anim::kIdle, true);
    playState = PlayState::FillBase;
    StartRoutine("FillBase");
    arrived = true;
  }
}

}  // namespace kale
