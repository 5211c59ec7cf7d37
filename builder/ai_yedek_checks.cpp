// What content must hold for the spare builder beyond its single references.
#include "builder/ai_yedek.h"
#include "builder/builder_checks.h"
#include "engine/registry.h"
#include "engine/validation.h"
#include "engine/world.h"

namespace kale {

void CheckSpareBuilder(const AIYedek& b, Validation& v) {
  // Stands before the placed() test, so the strike transitions are checked either way, while the
  // rest is checked only when placed() holds.
  CheckChopTransitions(b.gameObject(), v);
  if (!v.placed()) return;
  if (b.playState != PlayState::GoToCollect && b.playState != PlayState::BackToBase)
    v.At(b.gameObject(), "AIYedek.playState",
         "is " + b.type().FindField("playState")->Print(b) +
             ", not \"GoToCollect\", \"BackToBase\"; no other first state starts the spare "
             "builder's cycle");
  // Tags are not tested here, since this builder reaches its tower by index through selectedTower.
  CheckTowerLists(b, b.collectibleTowers, b.collectibleTowersTransform, /*byTag=*/false, v);
  CheckBrickGroups(b, b.collectedBricksBehind, v);
  CheckIcons(b, b.bricks, v);
  // A strike draws its icon below bricks.size(), so each index needs a trigger.
  CheckIconTriggers(b, b.bricks.size(), v);
}

}  // namespace kale
