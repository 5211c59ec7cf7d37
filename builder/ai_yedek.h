// The spare builder: a computer-driven builder without a castle. It walks to a tower, chops it
// as its chop animation strikes, carries the bricks home and turns every three carried groups
// straight into soldiers, whose spawn points and enemies follow the bases its team holds.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/template.h"
#include "vocabulary/enums.h"

namespace kale {

class Validation;

class FeedbackPlayer;
class WeaponTrail;
class Animator;
class NavAgent;
class MyGameManager;
class CanvasGroup;
class CornermanManager;

class AIYedek : public Component {
 public:
  std::vector<Ref<FeedbackPlayer>> reGrowFeedBacks;
  Ref<FeedbackPlayer> ChopFeedBack;
  Ref<FeedbackPlayer> cornerFeedback;
  std::vector<NodeRef> bricks;  // the brick icons, each with a canvas group and a BrickImage
  std::vector<NodeRef> brickImages;
  std::vector<Vec3> bricksPos;
  NodeRef _base;
  NodeRef spawnPoint;
  NodeRef spawnPoint2;
  Ref<WeaponTrail> SimpleTrail;
  MidMan midMan = MidMan::Player;
  Ref<Animator> animator;
  Ref<NavAgent> navMeshAgent;
  Ref<MyGameManager> gameManager;
  std::vector<ObjectRef> bircksBehind;
  std::vector<ObjectRef> collectibleTowers;           // walk-to points
  std::vector<ObjectRef> collectibleTowersTransform;  // the towers, index-aligned
  std::vector<ObjectRef> collectedBricksBehind;
  std::vector<ObjectRef> collectibleTowers_base;
  std::vector<ObjectRef> collectibleTowersTransform_base;
  int collectedBricks = 0;
  int shuffleTowers = 0;
  int selectedTower = 0;
  int calculateDelay = 0;
  int cornermenID = 0;
  int cornermen2ID = 0;
  int numOfSpawnPoints = 1;
  int textNum = 0;
  float delay = 0;
  bool arrived = false;
  bool goToBricks = false;
  PlayState playState = PlayState::none;
  Template cornerMan;
  std::vector<NodeRef> cornerManPlaces;
  std::vector<NodeRef> cornerManPlaces_base;
  std::vector<int> selectedTowerArchive;
  Ref<CanvasGroup> canvasGroup;
  ObjectRef text;
  SpawnPoints spawnPoints = SpawnPoints::Blue;

  void OnCreate() override;
  // Walks to a tower or home while the match runs.
  void OnFrame() override;
  // Pads, obstacles and the map's edge mean nothing to the spare builder.
  void OnTriggerEnter(const Contact&) override {}

  // Authored events of the chop animation and the carry display.
  void ChopTower();
  void DisableTowerBricks();
  void CanvasGrp();

  Routine DisableTowerBricksIE();
  Routine FillBase();
  Routine ReGrowTowers();
  Routine SetCanvasGroupAlpha();

 private:
  // A new walk: the pause is drawn afresh and nothing is chosen yet.
  void Enter(PlayState state);
  // The short random pause before a walk; true while it lasts.
  bool Pausing();
  bool ArrivalTestHolds() const;
  void WalkHome();
  void WalkToTower();
  // Where to go after a tower came down or towers grew back: mostly home, sometimes on.
  int DrawHomeward();
  void HeadOut(int draw);
  // One pass of soldiers for every three groups delivered, by team and captured bases.
  void MakeSoldiers();
  void MakePurpleSoldiers(MyGameManager& gm);
  void MakeYellowSoldiers(MyGameManager& gm);
  // A soldier copied as a child of `spawnPoint` (or `spawnPoint2` when `second`) and numbered
  // by that spawn point's counter. A placed soldier stands on the spawn point; any other keeps
  // the template's offset from it and gets the corner feedback.
  CornermanManager& MakeSoldier(bool second, bool placed);
};

// What content must hold for the spare builder beyond its single references.
void CheckSpareBuilder(const AIYedek& b, Validation& v);

}  // namespace kale
