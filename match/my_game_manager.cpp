/*
 * Takes a level from its waiting screen into play, and moves the purple and yellow roads as those
 * two sides kill each other. The physics step watches for a touch or click and, once `ready` is
 * set, starts the match, which switches the scene over and puts `gameState` at Start. From then on
 * the frame update reads the `tester`'s clock and shows the HP tower when its time comes. SetRoads
 * stands outside that flow: its caller stores a kill in `whoKilledWho` and then calls it, once per
 * kill.
 */
#include "match/my_game_manager.h"

#include "builder/ai_manager.h"
#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_motor.h"
#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/tester.h"
#include "scenery/follow_target.h"
#include "scenery/rotate_diamond.h"

namespace kale {

namespace {
// The HP tower appears in the tenth of a second after 30 s of play; a longer frame that jumps
// across the window misses it for the match.
constexpr float kHPTowerFrom = 30.0f;
// The upper bound is exclusive: a clock at 30.05 shows the tower, one at 30.1 does not. A frame
// that steps from 29.95 to 30.12 lands on neither side of the test and shows nothing.
constexpr float kHPTowerUntil = 30.1f;
// The in-match camera's priority, above every authored waiting-screen camera.
constexpr int kMatchCameraPriority = 20;
// One kill moves the meeting point of the two roads by this much.
constexpr float kRoadStep = 2.5f;
}  // namespace

// Should several steps see the same press, the first one sets `gameStarted` to 1 and the others do
// nothing.
void MyGameManager::OnPhysicsStep() {
  Input& input = world().input();
  if (input.touchCount() > 0) {
    // Only the first finger counts. With no finger down, `touch` keeps the last record seen.
    touch = input.GetTouch(0);
    // Began asks for a fresh press: a finger that has been resting on the screen since before
    // `ready` turned true does not pass this test.
    if (touch.phase == TouchPhase::Began && ready && gameStarted == 0) {
      StartMatch();
      return;
    }
  }
  // Also reached when a touch is down but did not start the match, so it needs the same two
  // guards.
  if (input.GetMouseButtonDown() && ready && gameStarted == 0) StartMatch();
}

// Makes no check of its own: both callers test `ready` and `gameStarted` first, and a new caller
// must do the same or these steps run again.
void MyGameManager::StartMatch() {
  // Entries are used without a test for empty ones, which is why CheckMatch reports those.
  // Switching off comes before switching on, so an object in both lists ends up on.
  for (const ObjectRef& o : toCloseObjects)
    o->SetActive(false);
  for (const ObjectRef& o : closedObjects)
    o->SetActive(true);
  // OnFrame only reads the tester's time and never advances it, so the tester has to be told to
  // count.
  Require(world().FindObjectOfType<tester>()).startTimer = true;
  mainVirtualCam->SetPriority(kMatchCameraPriority);
  // Opens the gate at the top of OnFrame; before this the tower cannot appear, whatever the clock
  // says.
  gameState = GameState::Start;
  Require(blueAIManager->GetComponent<JoystickMotor>()).canMove = true;
  gameStarted = 1;
}

void MyGameManager::OnFrame() {
  if (gameState != GameState::Start) return;
  tester* found = clock_.TryGet();
  // The clock found earlier is reused only while it exists and its object is active in the
  // hierarchy. Otherwise the world is searched again and the result replaces it, which spares a
  // search in the usual frame.
  if (!found || !found->gameObject().activeInHierarchy()) {
    found = world().FindObjectOfType<tester>();
    clock_ = found;
  }
  float clock = Require(found).time;
  // True in each frame inside the window, not just the first; the repeats ask for the same state
  // again.
  if (clock >= kHPTowerFrom && clock < kHPTowerUntil) {
    crossImage->SetActive(true);
    HPTowerIsActive = true;
    HPTower->SetActive(true);
  }
}

// Loads the app scene, not a level, because it is the app scene's loader that copies the level in.
void MyGameManager::LoadScene() {
  world().LoadScene(kAppScene);
}

// Applies the one pending kill. The field holds a single kill, so two deaths in a frame need two
// rounds of setting it and calling this; setting it twice before one call loses a kill.
void MyGameManager::SetRoads() {
  // A road's length is its local x scale, laid along world z; the shrinking road keeps its end
  // at its own base, so it moves half a step as it loses a whole one.
  auto shift = [](Node& road, float scaleBy, float zBy) {
    // Take a road of scale 10 centred at z 5, one unit of scale being one unit long: it spans 0 to
    // 10. A shift of -2.5 and -1.25 leaves scale 7.5 centred at 3.75, spanning 0 to 7.5, so the
    // end at 0 has not moved.
    Vec3 s = road.localScale();
    road.SetLocalScale({s.x + scaleBy, s.y, s.z});
    Vec3 p = road.position();
    road.SetPosition({p.x, p.y, p.z + zBy});
  };
  if (whoKilledWho == WhoKilledWho::YellowKilledPurple) {
    // After the capture further kills must not move the roads or give another spawn point. This
    // way out leaves `whoKilledWho` set; the next kill overwrites it.
    if (yellowCapturedPurple) return;
    // Both centres move by -1.25 while one road loses 2.5 and the other gains it. The outer ends
    // stay put and the roads still meet, 2.5 nearer the purple base.
    shift(purpleToYellowRoad->node(), -kRoadStep, -kRoadStep / 2);
    shift(yellowToPurpleRoad->node(), kRoadStep, -kRoadStep / 2);
    // Tested after the step, so the kill that uses up the road makes the capture. Scale 10 goes
    // 7.5, 5, 2.5, 0 and falls on the fourth kill; scale 4 goes 1.5, -1 and falls on the second,
    // with the overshoot switched off in the same call.
    if (purpleToYellowRoad->node().localScale().x <= 0) {
      purpleToYellowRoad->SetActive(false);
      Require(purpleBase->GetComponent<MeshRenderer>()).SetMaterial(yellowBaseMat);
      yellowAIManager->numOfSpawnPoints += 1;
      yellowCapturedPurple = true;
    }
  } else if (whoKilledWho == WhoKilledWho::PurpleKilledYellow) {
    if (purpleCapturedYellowBase) return;
    // The mirror case: both centres move by +1.25, which carries the meeting point 2.5 towards the
    // yellow base, at the higher z.
    shift(yellowToPurpleRoad->node(), -kRoadStep, kRoadStep / 2);
    shift(purpleToYellowRoad->node(), kRoadStep, kRoadStep / 2);
    if (yellowToPurpleRoad->node().localScale().x <= 0) {
      yellowToPurpleRoad->SetActive(false);
      Require(yellowBase->GetComponent<MeshRenderer>()).SetMaterial(purpleBaseMat);
      purpleAIManager->numOfSpawnPoints += 1;
      purpleCapturedYellowBase = true;
    }
  } else {
    return;
  }
  // Marks the kill as handled, so another call without a new one returns above and does not move
  // the roads twice.
  whoKilledWho = WhoKilledWho::None;
}

// `touch` is the latest touch record, kept for the start test; it is not authored content.
KALE_COMPONENT(MyGameManager)
    .field("purpleAIManager", &MyGameManager::purpleAIManager)
    .field("yellowAIManager", &MyGameManager::yellowAIManager)
    .field("greenAIManager", &MyGameManager::greenAIManager)
    .required("the defeat camera looks at this builder")
    .field("blueAIManager", &MyGameManager::blueAIManager)
    .required("the start and the loader move this builder")
    .carries<JoystickMotor>("the start of the match lets it move")
    .field("purpleBaseMat", &MyGameManager::purpleBaseMat)
    .field("yellowBaseMat", &MyGameManager::yellowBaseMat)
    .field("playerCornerMen", &MyGameManager::playerCornerMen)
    .field("greenCornerMen", &MyGameManager::greenCornerMen)
    .field("purpleCornerMen", &MyGameManager::purpleCornerMen)
    .field("yellowCornerMen", &MyGameManager::yellowCornerMen)
    .field("yellowBase", &MyGameManager::yellowBase)
    .field("purpleBase", &MyGameManager::purpleBase)
    .field("greenBase", &MyGameManager::greenBase)
    .field("playerBase", &MyGameManager::playerBase)
    .field("playerToPurpleRoad", &MyGameManager::playerToPurpleRoad)
    .field("playerToGreenRoad", &MyGameManager::playerToGreenRoad)
    .field("purpleToPlayerRoad", &MyGameManager::purpleToPlayerRoad)
    .field("purpleToYellowRoad", &MyGameManager::purpleToYellowRoad)
    .field("yellowToPurpleRoad", &MyGameManager::yellowToPurpleRoad)
    .field("yellowToGreenRoad", &MyGameManager::yellowToGreenRoad)
    .field("greenToYellowRoad", &MyGameManager::greenToYellowRoad)
    .field("greenToPlayerRoad", &MyGameManager::greenToPlayerRoad)
    .field("playerToPurpleFP", &MyGameManager::playerToPurpleFP)
    .field("playerToGreenFP", &MyGameManager::playerToGreenFP)
    .field("purpleToPlayerFP", &MyGameManager::purpleToPlayerFP)
    .field("purpleToYellowFP", &MyGameManager::purpleToYellowFP)
    .field("yellowToPurpleFP", &MyGameManager::yellowToPurpleFP)
    .field("yellowToGreenFP", &MyGameManager::yellowToGreenFP)
    .field("greenToYellowFP", &MyGameManager::greenToYellowFP)
    .field("greenToPlayerFP", &MyGameManager::greenToPlayerFP)
    .field("playerCornerManGO", &MyGameManager::playerCornerManGO)
    .field("greenCornerManGo", &MyGameManager::greenCornerManGo)
    .field("yellowCornerManGO", &MyGameManager::yellowCornerManGO)
    .field("purpleCornerManGO", &MyGameManager::purpleCornerManGO)
    .field("playerToPurpleRoadFlt", &MyGameManager::playerToPurpleRoadFlt)
    .field("playerToGreenRoadFlt", &MyGameManager::playerToGreenRoadFlt)
    .field("purpleToPlayerRoadFlt", &MyGameManager::purpleToPlayerRoadFlt)
    .field("purpleToYellowRoadFlt", &MyGameManager::purpleToYellowRoadFlt)
    .field("yellowToPurpleRoadFlt", &MyGameManager::yellowToPurpleRoadFlt)
    .field("yellowToGreenRoadFlt", &MyGameManager::yellowToGreenRoadFlt)
    .field("greenToYellowRoadFlt", &MyGameManager::greenToYellowRoadFlt)
    .field("greenToPlayerRoadFlt", &MyGameManager::greenToPlayerRoadFlt)
    .field("playerCornermenNumber", &MyGameManager::playerCornermenNumber)
    .field("purpleCornermenNumber", &MyGameManager::purpleCornermenNumber)
    .field("yellowCornermenNumber", &MyGameManager::yellowCornermenNumber)
    .field("greenCornermenNumber", &MyGameManager::greenCornermenNumber)
    .field("setRoads", &MyGameManager::setRoads)
    .field("attack", &MyGameManager::attack)
    .field("gameStarted", &MyGameManager::gameStarted)
    .field("gameState", &MyGameManager::gameState)
    .field("mainVirtualCam", &MyGameManager::mainVirtualCam)
    .field("playerFillImage", &MyGameManager::playerFillImage)
    .field("greenFillImage", &MyGameManager::greenFillImage)
    .field("greenDiamondWhite", &MyGameManager::greenDiamondWhite)
    .field("playerDiamondWhite", &MyGameManager::playerDiamondWhite)
    .field("whoKilledWho", &MyGameManager::whoKilledWho)
    .field("purpleCapturedYellowBase", &MyGameManager::purpleCapturedYellowBase)
    .field("purpleCapturedBlueBase", &MyGameManager::purpleCapturedBlueBase)
    .field("purpleCapturedGreenBase", &MyGameManager::purpleCapturedGreenBase)
    .field("yellowCapturedPurple", &MyGameManager::yellowCapturedPurple)
    .field("yellowCapturedGreen", &MyGameManager::yellowCapturedGreen)
    .field("yellowCapturedBlue", &MyGameManager::yellowCapturedBlue)
    .field("purpleToYellowTroops", &MyGameManager::purpleToYellowTroops)
    .field("yellowToPurpleTroops", &MyGameManager::yellowToPurpleTroops)
    .field("closedObjects", &MyGameManager::closedObjects)
    .switchesOn()
    .field("toCloseObjects", &MyGameManager::toCloseObjects)
    .field("startAnim", &MyGameManager::startAnim)
    .field("greenMeleeCreepText", &MyGameManager::greenMeleeCreepText)
    .field("greenRangedCreepText", &MyGameManager::greenRangedCreepText)
    .field("blueMeleeCreepText", &MyGameManager::blueMeleeCreepText)
    .field("blueRangedCreepText", &MyGameManager::blueRangedCreepText)
    .field("HPTowerIsActive", &MyGameManager::HPTowerIsActive)
    .field("HPTower", &MyGameManager::HPTower)
    .required("the match shows it at 30 s")
    .carries<BoxCollider, MeshRenderer, RotateDiamond>("chopping the HP tower switches these off")
    .field("crossImage", &MyGameManager::crossImage)
    .field("ChoppedHPTower", &MyGameManager::ChoppedHPTower)
    .field("ready", &MyGameManager::ready)
    .field("AICamera", &MyGameManager::AICamera)
    .required("the defeat sequence films through it")
    .carries<FollowTarget>("the defeat sequence stops it")
    .field("PlayerCamera", &MyGameManager::PlayerCamera)
    .required("the victory sequence films through it")
    .carries<FollowTarget>("the victory sequence stops it")
    .field("enemies", &MyGameManager::enemies)
    .operation("LoadScene", &MyGameManager::LoadScene)
    .operation("SetRoads", &MyGameManager::SetRoads)
    .validate(CheckMatch);

}  // namespace kale
