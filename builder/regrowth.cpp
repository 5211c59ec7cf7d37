// Towers growing back, and the carried-brick display: the back's brick groups and the icons.
#include "builder/ai_manager.h"
#include "builder/tuning.h"
#include "castle/tower.h"
#include "combat/nexus.h"
#include "engine/ui/canvas_group.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

using namespace tuning;

namespace {
int TowerId(GameObject* o) {
  return Require(Require(o).GetComponent<Tower>()).ID;
}

// Removes every entry equal to `id` in one pass: after a removal the scan goes on at the next
// place, so the entry that moved into the removed one's place is passed over. Two entries of the
// same number in a row thus leave the second for the next regrowth; two apart are both taken.
int ConsumeMatches(std::vector<int>& archive, int id) {
  int taken = 0;
  for (size_t i = 0; i < archive.size(); ++i) {
    if (archive[i] != id) continue;
    archive.erase(archive.begin() + long(i));
    ++taken;
  }
  return taken;
}
}  // namespace

Routine AIManager::ReGrowTowers() {
  regrowingTowers = true;
  int a = world().random().Range(0, 4);
  if (collectibleTowers.size() > kRegrowthThreshold) co_return;
  Node& towerNodes = towers->node();
  Node& spots = towerPos->node();
  // Re-add: a tower archived twice (apart) comes back twice.
  for (int k = 0; k < towerNodes.childCount(); ++k) {
    int id = TowerId(towerNodes.GetChild(k));
    for (int n = ConsumeMatches(selectedTowerArchive, id); n > 0; --n) {
      collectibleTowers.push_back(Require(spots.GetChild(k)).ref());
      collectibleTowersTransform.push_back(towerNodes.GetChild(k)->ref());
    }
  }
  // Re-arm every listed tower whose number was archived.
  for (const ObjectRef& tower : collectibleTowersTransform) {
    Tower& record = Require(tower->GetComponent<Tower>());
    if (ConsumeMatches(selectedTowerArchiveForTransform, record.ID) == 0) continue;
    tower->SetTag(tags::kMyTower);
    tower->SetActive(true);
    record.life = kTowerLife;
    record.bricks.clear();
  }
  // Restore the bricks of every archived tower.
  for (int k = 0; k < towerNodes.childCount(); ++k) {
    GameObject& tower = Require(towerNodes.GetChild(k));
    Tower& record = Require(tower.GetComponent<Tower>());
    int n = ConsumeMatches(selectedTowerArchiveForBricks, record.ID);
    if (n == 0) continue;
    for (; n > 0; --n)
      for (GameObject* brick : tower.node().children())
        record.bricks.push_back(brick->ref());
    for (const ObjectRef& brick : record.bricks)
      brick->SetActive(true);
  }
  co_await WaitSeconds{kRegrowWait};
  if (isPlayer()) {
    regrowingTowers = false;
    co_return;
  }
  if (myNexus->isAttacked && collectedBricks >= kTowerLoad) {
    Enter(PlayState::BackToBase);
    choppingTowers = false;
  } else if (myNexus->isAttacked) {
    // Left without a state here the builder would never chop again until the HP tower falls
    // or the match ends; it goes collecting instead, as it does after a tower or the HP tower.
    if (gameManager->gameState == GameState::Start) {
      Enter(PlayState::GoToCollect);
      choppingTowers = false;
    }
  } else {
    RePlan(a);
  }
}

Routine AIManager::OpenBricksBehind() {
  // The group is read afresh at every step: a stumble or an unloading that clears the count
  // mid-reveal sends the reveal on in group 0.
  auto group = [this]() -> GameObject* {
    if (collectedBricks < 0 || size_t(collectedBricks) >= collectedBricksBehind.size())
      return nullptr;
    return collectedBricksBehind[size_t(collectedBricks)].TryGet();
  };
  GameObject* g = group();
  if (!g) co_return;  // the back is full
  g->SetActive(true);
  for (int c = 0;; ++c) {
    g = group();
    // Another reveal filled the last group meanwhile: the back is full, and the count stays.
    if (!g) co_return;
    if (c >= g->node().childCount()) break;
    g->node().GetChild(c)->SetActive(true);
    co_await WaitSeconds{kRevealInterval};
  }
  collectedBricks += 1;
}

void AIManager::CanvasGrp() {
  if (text) {
    textNum = 0;
    text->SetActive(false);
  }
  for (GameObject* icon : bircksParent->node().children())
    Require(icon->GetComponent<CanvasGroup>()).alpha = 0.0f;
}

Routine AIManager::SetCanvasGroupAlpha() {
  // The fade runs until every icon of the strike is out. The icons light one after another and
  // the fade may start before the last of them, and an icon drawn twice falls twice as fast:
  // stopping when the first one is out would leave the others hanging part-faded over the
  // builder's head until it next stands idle, and for good once the match is over.
  auto anyShown = [this] {
    for (const NodeRef& icon : brickImages)
      if (Require(icon->GetComponent<CanvasGroup>()).alpha > 0.0f) return true;
    return false;
  };
  while (true) {
    for (const NodeRef& icon : brickImages) {
      CanvasGroup& group = Require(icon->GetComponent<CanvasGroup>());
      group.alpha = group.alpha - kFadeStep;
    }
    co_await WaitFrame{};
    if (!anyShown()) co_return;
  }
}

}  // namespace kale
