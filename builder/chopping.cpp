// Chopping towers and the HP tower: strikes, brick removal, icons, and where to go next.
#include "builder/ai_manager.h"
#include "builder/tuning.h"
#include "castle/brick_image.h"
#include "castle/tower.h"
#include "combat/nexus.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_world.h"
#include "engine/log.h"
#include "engine/packages/feedback_player.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "scenery/rotate_diamond.h"

namespace kale {

using namespace tuning;

void AIManager::RePlan(int draw) {
  // Even odds alone let a builder pass its base six towers in a row and hold 18 bricks at
  // 30 s, with no soldier made; with four towers' worth on its back it always goes home.
  if (draw == 2 || draw == 3 || collectedBricks >= kHomeLoad) {
    Enter(PlayState::BackToBase);
    choppingTowers = false;
  } else if (gameManager->gameState == GameState::Start) {
    Enter(PlayState::GoToCollect);
    choppingTowers = false;
  }
}

void AIManager::Release() {
  if (!isPlayer()) return;
  rigid->SetKinematic(false);
  joystickMotor->canMove = true;
  Enter(PlayState::GoToCollect);
  choppingTowers = false;
  fill = 0;
}

bool AIManager::StandsToStrike() const {
  if (HP) return playState == PlayState::CollectHP || playState == PlayState::GoToCollectHP;
  return playState == PlayState::Collect;
}

void AIManager::ChopTower() {
  // A swing left over from the last tower (at home, or on the way) strikes nothing: only a
  // builder standing at its tower or at the HP tower lands a blow.
  if (!StandsToStrike()) return;
  chopCount += 1;
  if (chopCount > kCountedStrikes || regrowingTowers) return;
  // A strike on the HP tower needs no standing tower: it would otherwise be lost whenever the
  // builder's last tower was the last of its list, leaving the builder chopping for good.
  if (!HP) {
    if (selectedTower < 0 || size_t(selectedTower) >= collectibleTowersTransform.size()) return;
    if (Require(collectibleTowersTransform[size_t(selectedTower)]->GetComponent<Tower>()).life == 0)
      return;
  }
  if (collectedBricks == kFullLoad) {
    if (!isPlayer()) {
      Enter(PlayState::BackToBase);
    } else {
      rigid->SetKinematic(false);
      joystickMotor->canMove = true;
      shuffleTowers = 0;
      calculateDelay = 0;
      arrived = false;
      fill = 0;
    }
    return;
  }
  if (!HP) {
    choppedTower = selectedTower;
    ChopFeedBack->SetScaleTarget(collectibleTowersTransform[size_t(selectedTower)]);
    ChopFeedBack->Play();
    if (isPlayer()) Rumble(world(), "chop");
  } else if (HPTower) {
    HPFeedback->SetScaleTarget(HPTower);
    HPFeedback->Play();
  } else {
    HP = false;
  }
}

void AIManager::ChopOff() {
  SetBool(anim::kChop, false);
  SetBool(anim::kIdle, true);
}

void AIManager::DisableTowerBricks() {
  StartRoutine("DisableTowerBricksIE");
  StartRoutine("OpenBricksBehind");
}

Routine AIManager::DisableTowerBricksIE() {
  SetBool(anim::kIdle, false);
  SetBool(anim::kChop, true);
  auto struck = [this]() -> Tower& {
    return Require(collectibleTowersTransform.at(size_t(choppedTower))->GetComponent<Tower>());
  };
  if (chopCount == kCountedStrikes + 1) {
    SetBool(anim::kChop, false);
    SetBool(anim::kIdle, true);
    Release();
    int b = world().random().Range(0, 4);
    if (collectibleTowers.size() <= kRegrowthThreshold) {
      StartRoutine("ReGrowTowers");
      co_return;
    }
    LogInfo("collectibleTowers.Count >= 4");
    if (myNexus->isAttacked) {
      LogInfo("myNexus.isAttacked == true");
      if (isPlayer()) co_return;
      LogInfo("midMan != MidMan.Player");
      if (collectedBricks >= kTowerLoad) {
        LogInfo("go base");
        Enter(PlayState::BackToBase);
        choppingTowers = false;
        co_return;
      }
      RePlan(b);
      co_return;
    }
    if (!isPlayer()) RePlan(b);
    co_return;
  }
  brickImages.clear();
  struck().life -= 1;
  for (int i = 0; i < kBricksPerStrike; ++i) {
    if (regrowingTowers) co_return;
    std::vector<ObjectRef>& towerBricks = struck().bricks;
    if (!towerBricks.empty()) {
      towerBricks.back()->SetActive(false);
      towerBricks.pop_back();
    }
    int k = world().random().Range(0, bircksParent->node().childCount());
    GameObject& icon = Require(bircksParent->node().GetChild(k));
    canvas->SetActive(true);
    Require(icon.GetComponent<CanvasGroup>()).alpha = 1.0f;
    animator->SetTrigger(anim::BrickIcon(k));
    PlaySound(world(), "brick_pop", node().position());
    brickImages.push_back(bricks.at(size_t(k)));
    if ((collectedBricks + 1) % kTowerLoad == 0 && textNum == 0) {
      ObjectRef label = Require(icon.GetComponent<BrickImage>()).text;
      label->SetActive(true);
      text = label;
      textNum = 1;
    }
    co_await WaitSeconds{kBrickInterval};
  }
  choppingTowers = true;
  if (struck().life > 0) co_return;
  // The tower is down.
  SetBool(anim::kChop, false);
  SetBool(anim::kIdle, true);
  ObjectRef fallen = collectibleTowersTransform.at(size_t(choppedTower));
  fallen->SetActive(false);
  fallen->SetTag(tags::kUntagged);
  collectibleTowersTransform.erase(collectibleTowersTransform.begin() + choppedTower);
  collectibleTowers.erase(collectibleTowers.begin() + choppedTower);
  // A regrowth can list a tower twice; its other entry must go too, or the builder would later
  // walk to the fallen tower and strike it in vain for the rest of the match.
  for (size_t i = collectibleTowersTransform.size(); i-- > 0;) {
    if (collectibleTowersTransform[i] != fallen) continue;
    collectibleTowersTransform.erase(collectibleTowersTransform.begin() + long(i));
    if (i < collectibleTowers.size()) collectibleTowers.erase(collectibleTowers.begin() + long(i));
  }
  Release();
  int b = world().random().Range(0, 4);
  if (collectibleTowers.size() <= kRegrowthThreshold) {
    StartRoutine("ReGrowTowers");
    co_return;
  }
  if (isPlayer()) co_return;
  if (myNexus->isAttacked && collectedBricks >= kTowerLoad) {
    Enter(PlayState::BackToBase);
    choppingTowers = false;
  } else {
    RePlan(b);
  }
}

void AIManager::ChopHP() {
  MyGameManager& gm = *gameManager;
  SetBool(anim::kChop, false);
  SetBool(anim::kIdle, true);
  // The HP tower falls once a match: a builder whose blow lands after the other's goes on as
  // if it had found the tower gone, and its base is not healed.
  if (!gm.HPTowerIsActive) {
    HPTowerGone(gm);
    return;
  }
  HP = false;
  gm.HPTowerIsActive = false;
  GameObject& tower = HPTower.Get();
  tower.SetTag(tags::kUntagged);
  Require(tower.GetComponent<BoxCollider>()).SetEnabled(false);
  Require(tower.GetComponent<MeshRenderer>()).SetEnabled(false);
  Require(tower.GetComponent<RotateDiamond>()).SetEnabled(false);
  gm.crossImage->SetActive(false);
  Nexus& base = *myNexus;
  base.life += kHPHeal;
  if (base.life > base.baseLife) base.life = base.baseLife;
  PlaySound(world(), "heal");
  (isPlayer() ? gm.playerFillImage : gm.greenFillImage)->SetFillAmount(base.life / base.baseLife);
  Release();
  gm.HPTowerIsActive = false;
  if (collectibleTowers.size() <= kRegrowthThreshold) {
    StartRoutine("ReGrowTowers");
  } else if (!isPlayer()) {
    if (base.isAttacked && collectedBricks >= kTowerLoad)
      Enter(PlayState::BackToBase);
    else if (gm.gameState == GameState::Start)
      Enter(PlayState::GoToCollect);
  }
  gm.ChoppedHPTower = true;
}

}  // namespace kale
