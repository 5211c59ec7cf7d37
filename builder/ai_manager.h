// The builder of every team, for the player and the computer alike: its record, its set-up and
// the small operations every other part of the builder uses.
#pragma once

#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/template.h"
#include "vocabulary/enums.h"

namespace kale {

class Validation;

class JoystickMotor;
class RigidBody;
class MyGameManager;
class GameManager;
class FeedbackPlayer;
class WeaponTrail;
class Animator;
class NavAgent;
class Nexus;
class Kale;

class AIManager : public Component {
 public:
  Ref<JoystickMotor> joystickMotor;
  Ref<RigidBody> rigid;
  Ref<MyGameManager> gameManager;
  std::vector<ObjectRef> bircksBehind;
  float velocity = 0;
  Vec3 previousPos;
  bool canMove = false;
  bool chopping = false;
  Ref<FeedbackPlayer> ChopFeedBack;
  Ref<FeedbackPlayer> cornerFeedback;
  Ref<FeedbackPlayer> HPFeedback;
  Template rangedCreep;
  Template meleeCreep;
  std::vector<NodeRef> bricks;
  std::vector<NodeRef> brickImages;
  NodeRef _base;
  NodeRef spawnPointMelee;
  NodeRef spawnPointRanged;
  NodeRef enemyBase;
  Ref<WeaponTrail> SimpleTrail;
  MidMan midMan = MidMan::Player;
  Ref<Animator> animator;
  Ref<NavAgent> navMeshAgent;
  std::vector<ObjectRef> collectibleTowers;
  std::vector<ObjectRef> collectibleTowersTransform;
  std::vector<ObjectRef> collectedBricksBehind;
  std::vector<ObjectRef> collectibleTowers_base;
  std::vector<ObjectRef> collectibleTowersTransform_base;
  std::vector<ObjectRef> creeps;
  int collectedBricks = 0;
  int shuffleTowers = 0;
  int selectedTower = 0;
  int calculateDelay = 0;
  int cornermenID = 0;
  int cornermen2ID = 0;
  int numOfSpawnPoints = 1;
  int textNum = 0;
  int setWin = 0;
  int meleeCount = 0;
  int rangedCount = 0;
  int calcHP = 0;
  int switchHPstate = 0;
  float delay = 0;
  bool arrived = false;
  bool goToBricks = false;
  PlayState playState = PlayState::none;
  std::vector<int> selectedTowerArchive;
  std::vector<int> selectedTowerArchiveForTransform;
  std::vector<int> selectedTowerArchiveForBricks;
  ObjectRef text;
  kale::SpawnPointType SpawnPointType = kale::SpawnPointType::Melee;
  NodeRef enemyBaseLookAtPos;
  ObjectRef greenCreep;
  ObjectRef blueCreep;
  bool regrowingTowers = false;
  bool choopeedTower = false;
  float zOffSet = 0;
  float xOffSet = 0;
  Ref<Nexus> myNexus;
  NodeRef towers;
  NodeRef towerPos;
  std::vector<NodeRef> grounds;
  bool HP = false;
  NodeRef HPTower;
  NodeRef HPTowerPos;
  NodeRef brickFallPos;
  NodeRef bircksParent;
  Template bircksPrefab;
  ObjectRef canvas;
  Vec3 StartPos;
  Ref<GameManager> manager;
  Ref<Kale> kale;
  int kaleParts = 0;
  int produceCreeps = 0;
  float explosionForce = 5;
  Ref<AIManager> enemyAI;
  int choppedTower = 0;
  bool choppingTowers = false;
  int chopCount = 0;
  int fill = 0;
  bool fell = false;
  int engel = 0;
  ObjectRef closest;
  ObjectRef myTargetTower;
  std::vector<ObjectRef> playerTowers;

  void OnCreate() override;
  // The state machine: end of match, height hold, HP tower, walks to towers and home.
  void OnFrame() override;
  // Pads start the unloading; the player's builder loses on the map's edge and stumbles on
  // obstacles with a load.
  void OnTriggerEnter(const Contact& contact) override;

  // Authored events of the chop animation, the feedback players and the carry display.
  void GetUp();
  void ChopTower();
  void ChopOff();
  void ChopHP();
  void DisableTowerBricks();
  void CanvasGrp();

  Routine DisableTowerBricksIE();
  Routine OpenBricksBehind();
  Routine ReGrowTowers();
  Routine SetCanvasGroupAlpha();
  Routine FillBase();

  // Gives every soldier in `creeps` its team's tag (yellow and purple soldiers keep theirs).
  void Tag();
  // The nearest active object carrying `tag`; of two at the same distance the first found.
  ObjectRef FindClosestTower(std::string_view tag);

  bool isPlayer() const { return midMan == MidMan::Player; }

  // Castle building: turns the delivered load into castle parts and soldiers (castle/).
  Routine BuildTower();

 private:
  // Entering GoToCollect or BackToBase starts the state afresh.
  void Enter(PlayState state);
  // A computer-driven builder's next move after a tower: home on a draw of 2 or 3, else on.
  void RePlan(int draw);
  // The player's builder may walk again after chopping.
  void Release();
  bool ArrivalTestHolds() const;
  void SetBool(std::string_view name, bool value);

  void ReactToMatchEnd(MyGameManager& gm);
  void HoldHeight();
  void HPTowerTaken(MyGameManager& gm);
  // The HP tower fell to the other builder: this one's strikes are for its towers again.
  void HPTowerGone(MyGameManager& gm);
  // In Collect at its tower, or at the HP tower while its strikes go there.
  bool StandsToStrike() const;
  void HeadForHPTower(MyGameManager& gm);
  bool WalkToTower(MyGameManager& gm);  // true when the frame step ends here
  void WalkHome();
  void PlayerApproach();
  void WalkAnimationRule();
  // The pause at the start of a walk; true while it lasts.
  bool Pausing(float from, float to);

  int r = 0;
};

// What content must hold for a team builder beyond its single references (ai_manager_checks.cpp).
void CheckBuilder(const AIManager& b, Validation& v);

}  // namespace kale
