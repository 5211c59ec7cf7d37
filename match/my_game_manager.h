#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/render/material.h"
#include "vocabulary/enums.h"

namespace kale {

class Validation;

class AIManager;
class Animator;
class VirtualCamera;
class Camera;
class Text;
class Image;

// The match controller of one level: the match state, the start on the first touch or click,
// the HP tower at 30 s, and the references the other components reach through it.
class tester;

class MyGameManager : public Component {
 public:
  Ref<AIManager> purpleAIManager;
  Ref<AIManager> yellowAIManager;
  Ref<AIManager> greenAIManager;
  Ref<AIManager> blueAIManager;
  Material purpleBaseMat;
  Material yellowBaseMat;
  std::vector<NodeRef> playerCornerMen;
  std::vector<NodeRef> greenCornerMen;
  std::vector<NodeRef> purpleCornerMen;
  std::vector<NodeRef> yellowCornerMen;
  NodeRef yellowBase;
  NodeRef purpleBase;
  NodeRef greenBase;
  NodeRef playerBase;
  NodeRef playerToPurpleRoad;
  NodeRef playerToGreenRoad;
  NodeRef purpleToPlayerRoad;
  NodeRef purpleToYellowRoad;
  NodeRef yellowToPurpleRoad;
  NodeRef yellowToGreenRoad;
  NodeRef greenToYellowRoad;
  NodeRef greenToPlayerRoad;
  NodeRef playerToPurpleFP;
  NodeRef playerToGreenFP;
  NodeRef purpleToPlayerFP;
  NodeRef purpleToYellowFP;
  NodeRef yellowToPurpleFP;
  NodeRef yellowToGreenFP;
  NodeRef greenToYellowFP;
  NodeRef greenToPlayerFP;
  ObjectRef playerCornerManGO;
  ObjectRef greenCornerManGo;
  ObjectRef yellowCornerManGO;
  ObjectRef purpleCornerManGO;
  float playerToPurpleRoadFlt = 0;
  float playerToGreenRoadFlt = 0;
  float purpleToPlayerRoadFlt = 0;
  float purpleToYellowRoadFlt = 0;
  float yellowToPurpleRoadFlt = 0;
  float yellowToGreenRoadFlt = 0;
  float greenToYellowRoadFlt = 0;
  float greenToPlayerRoadFlt = 0;
  int playerCornermenNumber = 0;
  int purpleCornermenNumber = 0;
  int yellowCornermenNumber = 0;
  int greenCornermenNumber = 0;
  int setRoads = 0;
  int attack = 0;
  int gameStarted = 0;
  GameState gameState = GameState::None;
  Ref<VirtualCamera> mainVirtualCam;
  Touch touch;
  Ref<Image> playerFillImage;
  Ref<Image> greenFillImage;
  Ref<Image> greenDiamondWhite;
  Ref<Image> playerDiamondWhite;
  WhoKilledWho whoKilledWho = WhoKilledWho::None;
  bool purpleCapturedYellowBase = false;
  bool purpleCapturedBlueBase = false;
  bool purpleCapturedGreenBase = false;
  bool yellowCapturedPurple = false;
  bool yellowCapturedGreen = false;
  bool yellowCapturedBlue = false;
  std::vector<ObjectRef> purpleToYellowTroops;
  std::vector<ObjectRef> yellowToPurpleTroops;
  std::vector<ObjectRef> closedObjects;
  std::vector<ObjectRef> toCloseObjects;
  Ref<Animator> startAnim;
  Ref<Text> greenMeleeCreepText;
  Ref<Text> greenRangedCreepText;
  Ref<Text> blueMeleeCreepText;
  Ref<Text> blueRangedCreepText;
  bool HPTowerIsActive = false;
  ObjectRef HPTower;
  ObjectRef crossImage;
  bool ChoppedHPTower = false;
  bool ready = false;
  Ref<Camera> AICamera;
  Ref<Camera> PlayerCamera;
  std::vector<ObjectRef> enemies;

  // Start detection runs in the physics step, so a touch is seen only in a frame that has one.
  void OnPhysicsStep() override;
  // The HP-tower event.
  void OnFrame() override;

  void LoadScene();
  // Base capture on the four-base map: handles one pending kill between purple and yellow.
  void SetRoads();

 private:
  void StartMatch();
  // The match clock's object, found once and kept while it stays (there is one per scene).
  Ref<tester> clock_;
};

// The HP tower starts off and every listed object is set (match_checks.cpp).
void CheckMatch(const MyGameManager& m, Validation& v);

}  // namespace kale
