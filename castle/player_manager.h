// The player's character in its reduced form: the builder's record, but only a set-up and the
// walk and idle switching from the motion of its rigid body. Whatever moves the character (the
// joystick motor) lies outside it.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/template.h"
#include "vocabulary/enums.h"

namespace kale {

class JoystickMotor;
class RigidBody;
class MyGameManager;
class FeedbackPlayer;
class WeaponTrail;
class Animator;
class NavAgent;

// Each field means what the builder's field of the same name means; most are carried for
// authored content and read by nothing here.
class PlayerManager : public Component {
 public:
  Ref<JoystickMotor> joystickMotor;
  MidMan midMan = MidMan::Player;
  Ref<Animator> animator;
  Ref<RigidBody> rigid;
  Ref<MyGameManager> gameManager;
  std::vector<ObjectRef> bircksBehind;
  float velocity = 0;
  Vec3 previousPos;
  bool canMove = false;   // only with it on does movement switch the walk on
  bool chopping = false;  // while on, rest does not switch the idle on
  Ref<FeedbackPlayer> ChopFeedBack;
  Ref<FeedbackPlayer> cornerFeedback;
  Template rangedCreep;
  Template meleeCreep;
  std::vector<NodeRef> bricks;
  std::vector<NodeRef> brickImages;
  NodeRef _base;
  NodeRef spawnPointMelee;
  NodeRef spawnPointRanged;
  NodeRef enemyBase;
  Ref<WeaponTrail> SimpleTrail;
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

  void OnCreate() override;
  // Walk while the body moves (if allowed), idle while it rests (unless chopping).
  void OnFrame() override;
};

}  // namespace kale
