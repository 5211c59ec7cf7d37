// The spare builder at a tower: strikes, bricks coming off, the carry display, and towers
// growing back once few are left.
#include "builder/ai_yedek.h"
#include "builder/tuning.h"
#include "castle/brick_image.h"
#include "castle/tower.h"
#include "engine/animation/animator.h"
#include "engine/packages/feedback_player.h"
#include "engine/packages/weapon_trail.h"
#include "engine/ui/canvas_group.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

using namespace tuning;

void AIYedek::ChopTower() {
  ObjectRef tower = collectibleTowersTransform.at(size_t(selectedTower));
  Tower& record = Require(tower->GetComponent<Tower>());
  if (record.life == 0) return;
  record.life -= 1;
  ChopFeedBack->SetScaleTarget(tower);
  ChopFeedBack->Play();
}

void AIYedek::DisableTowerBricks() {
  StartRoutine("DisableTowerBricksIE");
}

int AIYedek::DrawHomeward() {
  // Purple turns home three times in four, every other team seven times in eight.
  return world().random().Range(0, midMan == MidMan::Purple ? 4 : 8);
}

void AIYedek::HeadOut(int draw) {
  if (draw != 0)
    Enter(PlayState::BackToBase);
  else if (gameManager->gameState == GameState::Start)
    Enter(PlayState::GoToCollect);
}

Routine AIYedek::DisableTowerBricksIE() {
  // The chosen tower is looked up afresh at every use: the lists can change between steps.
  auto chosen = [this]() -> Tower& {
    return Require(collectibleTowersTransform.at(size_t(selectedTower))->GetComponent<Tower>());
  };
  brickImages.clear();
  for (int i = 0; i < kBricksPerStrike; ++i) {
    std::vector<ObjectRef>& towerBricks = chosen().bricks;
    // A bare tower gives no more bricks, but the strike goes on: a tower with fewer bricks than
    // its strikes need still comes down at its last life instead of holding the builder.
    if (!towerBricks.empty()) towerBricks.back()->SetActive(false);
    int k = world().random().Range(0, int(bricks.size()));
    GameObject& icon = bricks.at(size_t(k)).Get();
    canvasGroup = Ref<CanvasGroup>(&Require(icon.GetComponent<CanvasGroup>()));
    canvasGroup->alpha = 1.0f;
    animator->SetTrigger(anim::BrickIcon(k));
    brickImages.push_back(bricks[size_t(k)]);
    if ((collectedBricks + 1) % kTowerLoad == 0 && textNum == 0) {
      ObjectRef label = Require(icon.GetComponent<BrickImage>()).text;
      label->SetActive(true);
      text = label;
      textNum = 1;
    }
    if (!towerBricks.empty()) towerBricks.pop_back();
    co_await WaitSeconds{kBrickInterval};
  }
  // With every group already on the back there is none left to show; the count stays full.
  if (collectedBricks >= 0 && size_t(collectedBricks) < collectedBricksBehind.size()) {
    ObjectRef group = collectedBricksBehind[size_t(collectedBricks)];
    group->SetActive(true);
    for (int c = 0; c < group->node().childCount(); ++c) {
      group->node().GetChild(c)->SetActive(true);
      co_await WaitSeconds{kRevealInterval};
    }
  }
  if (collectedBricks < kFullLoad) collectedBricks += 1;
  if (chosen().life != 0) co_return;
  // The tower is down.
  if (size_t(selectedTower) >= collectibleTowers.size()) ThrowMissing("walk-to point of a tower");
  collectibleTowersTransform.at(size_t(selectedTower))->SetActive(false);
  collectibleTowersTransform.erase(collectibleTowersTransform.begin() + selectedTower);
  collectibleTowers.erase(collectibleTowers.begin() + selectedTower);
  SimpleTrail->Deactivate();
  animator->SetBool(anim::kChop, false);
  animator->SetBool(anim::kIdle, true);
  int draw = DrawHomeward();
  if (collectibleTowers.size() <= kRegrowthThreshold) {
    StartRoutine("ReGrowTowers");
    co_return;
  }
  HeadOut(draw);
}

Routine AIYedek::ReGrowTowers() {
  int draw = DrawHomeward();
  co_await WaitSeconds{kRegrowWait};
  if (collectibleTowers.size() > kRegrowthThreshold) co_return;
  for (size_t i = 0; i < collectibleTowersTransform_base.size(); ++i) {
    ObjectRef tower = collectibleTowersTransform_base[i];
    int id = Require(tower->GetComponent<Tower>()).ID;
    // An entry removed here lets the next one move into its place unseen: a tower archived
    // twice in a row comes back once now and once at a later regrowth.
    for (size_t k = 0; k < selectedTowerArchive.size(); ++k) {
      if (selectedTowerArchive[k] != id) continue;
      collectibleTowers.push_back(collectibleTowers_base.at(i));
      collectibleTowersTransform.push_back(tower);
      for (const ObjectRef& listed : collectibleTowersTransform) {
        Tower& record = Require(listed->GetComponent<Tower>());
        if (record.ID != id) continue;
        listed->SetActive(true);
        record.life = kTowerLife;
        record.bricks.clear();
        for (const ObjectRef& brick : record.bricks_base) {
          record.bricks.push_back(brick);
          brick->SetActive(true);
        }
      }
      selectedTowerArchive.erase(selectedTowerArchive.begin() + long(k));
    }
    HeadOut(draw);
  }
}

void AIYedek::CanvasGrp() {
  if (text) {
    textNum = 0;
    text->SetActive(false);
  }
  for (const NodeRef& icon : brickImages)
    Require(icon->GetComponent<CanvasGroup>()).alpha = 0.0f;
}

Routine AIYedek::SetCanvasGroupAlpha() {
  do {
    canvasGroup->alpha -= kFadeStep;
    co_await WaitFrame{};
  } while (canvasGroup->alpha > 0.0f);
}

}  // namespace kale
