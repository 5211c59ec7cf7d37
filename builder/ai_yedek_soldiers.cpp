// The spare builder at home: the back empties brick by brick and every three carried groups
// become soldiers, placed and aimed by the bases the builder's team has captured.
#include "builder/ai_manager.h"
#include "builder/ai_yedek.h"
#include "builder/builder_steps.h"
#include "builder/tuning.h"
#include "combat/cornerman_manager.h"
#include "engine/audio/audio_world.h"
#include "engine/packages/feedback_player.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

using namespace tuning;

Routine AIYedek::FillBase() {
  // The back is emptied over time before the load is counted: one brick per interval, with the
  // position kept in `back` across the waits.
  for (Unloading back(collectedBricksBehind); back.TakeNextBrick();)
    co_await WaitSeconds{kSpareUnloadInterval};
  if (collectedBricks >= kTowerLoad) {
    // Whole loads only: with a load of three groups, 7 carried groups give 7 / 3 = 2 passes, and
    // the seventh is dropped when the count is cleared below.
    int passes = collectedBricks / kTowerLoad;
    for (int pass = 0; pass < passes; ++pass)
      MakeSoldiers();
  }
  // After the match the builder stays where it is, load and all.
  if (gameManager->gameState != GameState::Start) co_return;
  calculateDelay = 0;
  playState = PlayState::GoToCollect;
  collectedBricks = 0;
  shuffleTowers = 0;
  arrived = false;
}

// Copies cornerMan under the first or second spawn point, numbers the copy from that point's own
// counter and hands it back, so that the caller can still set its target. The spawn point is read
// at the call: a caller that moves it must do so first.
CornermanManager& AIYedek::MakeSoldier(bool second, bool placed) {
  GameObject& at = (second ? spawnPoint2 : spawnPoint).Get();
  ObjectRef copy = world().CopyAsChild(cornerMan, at);
  PlaySound(world(), "spawn", at.node().position());
  if (placed) {
    copy->node().SetPosition(at.node().position());
  } else {
    // A soldier made alone keeps the template's offset from its spawn point and is greeted.
    cornerFeedback->SetScaleTarget(copy);
    cornerFeedback->Play();
  }
  CornermanManager& soldier = Require(SoldierOf(*copy));
  int& counter = second ? cornermen2ID : cornermenID;
  // Raised before use, so a counter at 0 gives the first soldier ID 1; the count goes on when the
  // spawn point moves to another base.
  counter += 1;
  soldier.ID = counter;
  return soldier;
}

void AIYedek::MakeSoldiers() {
  MyGameManager& gm = *gameManager;
  switch (midMan) {
    case MidMan::Purple:
      MakePurpleSoldiers(gm);
      break;
    case MidMan::Yellow:
      MakeYellowSoldiers(gm);
      break;
    case MidMan::Green:
      MakeSoldier(false, false).fightWhom = FightWhom::Blue;
      break;
    case MidMan::Player:
      break;
  }
}

// With one spawn point a lone soldier goes against Yellow. Otherwise the captured bases choose the
// pair; a combination not listed, such as none or all three captured, makes no soldier in this
// pass.
void AIYedek::MakePurpleSoldiers(MyGameManager& gm) {
  if (numOfSpawnPoints == 1) {
    CornermanManager& soldier = MakeSoldier(false, false);
    gm.purpleToYellowTroops.push_back(soldier.gameObject().ref());
    soldier.fightWhom = FightWhom::Yellow;
    return;
  }
  bool yellow = gm.purpleCapturedYellowBase;
  bool blue = gm.purpleCapturedBlueBase;
  bool green = gm.purpleCapturedGreenBase;
  auto strengthened = [this]() -> CornermanManager& {
    CornermanManager& soldier = MakeSoldier(true, true);
    // MakeSoldier has already raised cornermen2ID, so the bonus counts this soldier: a counter
    // going from 1 to 2 adds 2 life, unless kMostLifeBonus is smaller.
    soldier.life += cornermen2ID <= kMostLifeBonus ? cornermen2ID : kMostLifeBonus;
    return soldier;
  };
  if (yellow && !blue && !green) {
    strengthened().fightWhom = FightWhom::Blue;
    // Stays set after this pass: later soldiers from the first point start at the captured base
    // too.
    spawnPoint = gm.yellowAIManager->spawnPointMelee;
    MakeSoldier(false, true).fightWhom = FightWhom::Green;
  } else if (yellow && blue && !green) {
    spawnPoint2 = gm.blueAIManager->spawnPointRanged;
    strengthened().fightWhom = FightWhom::Green;
    spawnPoint = gm.yellowAIManager->spawnPointMelee;
    MakeSoldier(false, true).fightWhom = FightWhom::Green;
  } else if (!yellow && blue && !green) {
    spawnPoint = gm.blueAIManager->spawnPointMelee;
    MakeSoldier(false, true).fightWhom = FightWhom::Green;
    // Gets no life bonus, unlike the second soldiers of the two cases above; its target being
    // Yellow, it also joins purpleToYellowTroops.
    CornermanManager& soldier = MakeSoldier(true, true);
    gm.purpleToYellowTroops.push_back(soldier.gameObject().ref());
    soldier.fightWhom = FightWhom::Yellow;
  }
}

void AIYedek::MakeYellowSoldiers(MyGameManager& gm) {
  if (numOfSpawnPoints == 1) {
    CornermanManager& soldier = MakeSoldier(false, false);
    gm.yellowToPurpleTroops.push_back(soldier.gameObject().ref());
    return;
  }
  bool purple = gm.yellowCapturedPurple;
  bool green = gm.yellowCapturedGreen;
  bool blue = gm.yellowCapturedBlue;
  if (purple && !green && !blue) {
    spawnPoint2 = gm.purpleAIManager->spawnPointRanged;
    MakeSoldier(true, true).fightWhom = FightWhom::Blue;
    MakeSoldier(false, true).fightWhom = FightWhom::Green;
  } else if (purple && green && !blue) {
    spawnPoint2 = gm.purpleAIManager->spawnPointRanged;
    MakeSoldier(true, true).fightWhom = FightWhom::Blue;
    spawnPoint = gm.greenAIManager->spawnPointMelee;
    MakeSoldier(false, true).fightWhom = FightWhom::Blue;
  } else if (!purple && green && !blue) {
    spawnPoint = gm.greenAIManager->spawnPointMelee;
    MakeSoldier(false, true).fightWhom = FightWhom::Blue;
    // spawnPoint2 is not moved in this case, so this soldier starts from wherever that point was
    // last set.
    CornermanManager& soldier = MakeSoldier(true, true);
    gm.yellowToPurpleTroops.push_back(soldier.gameObject().ref());
    soldier.fightWhom = FightWhom::Purple;
  }
}

}  // namespace kale
