/*
 * Carries a match from its stored level number to its end screen. OnCreate picks the number,
 * copies that level's template into the scene and has HandOverToLevel exchange references with the
 * level's manager. OnFrame then watches `lose` and `win` and starts a named routine, and both
 * routines lead to EndSequence, which changes the screen once, moves a camera and reloads the app
 * scene. `currentLevel` ties the parts together: it is read from the settings at the start and
 * written back on quit or by AdvanceLevel.
 */
#include "match/game_manager.h"

#include "builder/ai_manager.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_world.h"
#include "engine/log.h"
#include "engine/physics/joystick_motor.h"
#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "match/level.h"
#include "match/my_game_manager.h"
#include "scenery/follow_target.h"
#include "vocabulary/enums.h"

namespace kale {

void GameManager::OnCreate() {
  Settings& settings = world().settings();
  currentLevel = settings.GetInt(kLevelKey, 1);
  // The test number replaces the stored one in `currentLevel`, so OnQuit writes it to the settings
  // as well.
  if (test) currentLevel = testLevel;

  std::string error;
  Template t = world().TryLoadResource(LevelResourceName(currentLevel), error);
  if (!t && currentLevel != 1) {
    // A stored or test number without a template would leave the game unable ever to start:
    // fall back on the first level, which also mends the stored number on quit.
    LogError("level template \"", LevelResourceName(currentLevel), "\" is missing (", error,
             "); loading level 1 instead");
    currentLevel = 1;
    t = world().TryLoadResource(LevelResourceName(currentLevel), error);
  }
  if (!t) {
    LogError("level template \"", LevelResourceName(currentLevel), "\" is missing: ", error);
    return;
  }
  // `level` must hold the copy before the hand-over, which finds the level's manager through it.
  level = world().Copy(t);
  HandOverToLevel();
}

// References go both ways: the app scene's cameras, labels and images go to the level's manager,
// and the level's own two cameras come back as `AICam` and `playerCam` for EndSequence.
void GameManager::HandOverToLevel() {
  const Level& levelRoot = Require(level->GetComponent<Level>());
  MyGameManager& m = *levelRoot.manager;
  m.startAnim = startAnim;
  m.mainVirtualCam = mainVirtualCam;
  Require(m.blueAIManager->GetComponent<JoystickMotor>()).cameraNode =
      mainCamera->gameObject().ref();
  m.greenMeleeCreepText = greenMeleeCreepText;
  m.greenRangedCreepText = greenRangedCreepText;
  m.blueMeleeCreepText = blueMeleeCreepText;
  m.blueRangedCreepText = blueRangedCreepText;
  ObjectRef player = m.blueAIManager.object();
  mainVirtualCam->SetFollow(player);
  mainVirtualCam->SetLookAt(player);
  m.playerFillImage = playerFillImage;
  m.greenFillImage = greenFillImage;
  // The bars are the app scene's, the bases the level's: each bar starts at its level's fill.
  playerFillImage->SetFillAmount(levelRoot.playerFill);
  greenFillImage->SetFillAmount(levelRoot.greenFill);
  m.greenDiamondWhite = greenDiamondWhite;
  m.playerDiamondWhite = playerDiamondWhite;
  m.crossImage = crossImage;
  AICam = m.AICamera;
  playerCam = m.PlayerCamera;
  // The template's own entries stay in front.
  m.closedObjects.insert(m.closedObjects.end(), closedObjects.begin(), closedObjects.end());
  m.toCloseObjects.insert(m.toCloseObjects.end(), toCloseObjects.begin(), toCloseObjects.end());
  // Raised last, so that code which sees `ready` finds all the references above in place.
  m.ready = true;
}

void GameManager::OnFrame() {
  Input& input = world().input();
  // The cursor is hidden again in each frame while `closeCursor` is set; pressing space clears the
  // flag and ends that.
  if (input.GetKeyDown("space")) {
    closeCursor = false;
  } else if (closeCursor) {
    input.SetCursorVisible(false);
  }
  // A new run starts in every frame while a flag is set; only the first changes the screen.
  if (lose) {
    // Defeat is tested first and returns, so with both flags set only the losing sequence runs.
    StartRoutine("PlayerLose");
    return;
  }
  if (win) StartRoutine("PlayerWin");
}

void GameManager::OnQuit() {
  world().settings().SetInt(kLevelKey, currentLevel);
  world().settings().Save();
}

void GameManager::LoadScene() {
  world().LoadScene(kAppScene);
}

int GameManager::NextLevel(int level) {
  // Levels 1 to 3 step up by one and anything above 3 goes back to 1: 3 gives 4, 4 gives 1, and so
  // does a stray 9.
  return level <= 3 ? level + 1 : 1;
}

void GameManager::AdvanceLevel() {
  currentLevel = NextLevel(currentLevel);
  // Only the number changes here; the level in the scene stays as it is, and a later OnCreate
  // without `test` reads the new number from the settings.
  world().settings().SetInt(kLevelKey, currentLevel);
  world().settings().SaveInBackground();
}

Routine GameManager::PlayerLose() {
  return EndSequence(/*victory=*/false);
}
Routine GameManager::PlayerWin() {
  return EndSequence(/*victory=*/true);
}

Routine GameManager::EndSequence(bool victory) {
  // Victory pairs `playerCam` with the blue builder, defeat `AICam` with the green one. Both
  // cameras came from the level during the hand-over, so a level must have been loaded before this
  // runs.
  Ref<Camera> camera = victory ? playerCam : AICam;
  MyGameManager& m = *Require(level->GetComponent<Level>()).manager;
  Ref<AIManager> target = victory ? m.blueAIManager : m.greenAIManager;
  // `end` is shared by all runs: the first finds 0, switches the cameras and plays the banner,
  // sound and rumble, then sets 1. Without it the sound would start again with every frame's run.
  if (end == 0) {
    rotate = true;
    mainVirtualCam->gameObject().SetActive(false);
    startCam->gameObject().SetActive(false);
    mainCamera->gameObject().SetActive(false);
    // Following is turned off because the runs now move this camera themselves.
    Require(camera->GetComponent<FollowTarget>()).follow = false;
    camera->SetEnabled(true);
    endText->gameObject().SetActive(true);
    endText->SetText(victory ? "VICTORY!" : "FAILED!");
    PlaySound(world(), victory ? "victory" : "defeat");
    Rumble(world(), "match_end");
    end = 1;
  }
  // Every run re-aims and shifts the camera once: one run per frame circles the builder.
  Node& cam = camera->node();
  cam.LookAt(target->node().position());
  // The shift is the same in every run, whatever the frame's own length: with a fixed step of 0.02
  // s it is 0.4 units.
  cam.Translate(Vec3::Right() * (20.0f * world().time().fixedDeltaTime));
  // Each run waits on its own, so the first one started reaches the scene load first, about three
  // seconds after the flag was seen.
  co_await WaitSeconds{3};
  world().LoadScene(kAppScene);
  co_await WaitFrame{};
}

// The two routine names must stay equal to the strings that OnFrame passes to StartRoutine.
KALE_COMPONENT(GameManager)
    .field("level", &GameManager::level)
    .field("currentLevel", &GameManager::currentLevel)
    .field("startAnim", &GameManager::startAnim)
    .field("closedObjects", &GameManager::closedObjects)
    .switchesOn()
    .field("toCloseObjects", &GameManager::toCloseObjects)
    .field("mainVirtualCam", &GameManager::mainVirtualCam)
    .required("the level follows the player's builder with it")
    .field("startCam", &GameManager::startCam)
    .required("the end sequences switch it off")
    .field("mainCamera", &GameManager::mainCamera)
    .required("the joystick steers relative to it")
    .field("playerCam", &GameManager::playerCam)
    .field("AICam", &GameManager::AICam)
    .field("greenMeleeCreepText", &GameManager::greenMeleeCreepText)
    .required("the level counts soldiers on it")
    .carries<Animator>("a changed count pulses the label")
    .field("greenRangedCreepText", &GameManager::greenRangedCreepText)
    .required("the level counts soldiers on it")
    .carries<Animator>("a changed count pulses the label")
    .field("blueMeleeCreepText", &GameManager::blueMeleeCreepText)
    .required("the level counts soldiers on it")
    .carries<Animator>("a changed count pulses the label")
    .field("blueRangedCreepText", &GameManager::blueRangedCreepText)
    .required("the level counts soldiers on it")
    .carries<Animator>("a changed count pulses the label")
    .field("endText", &GameManager::endText)
    .required("the end sequences write the banner on it")
    .field("playerFillImage", &GameManager::playerFillImage)
    .required("hits on the blue base show on it")
    .field("greenFillImage", &GameManager::greenFillImage)
    .required("hits on the green base show on it")
    .field("greenDiamondWhite", &GameManager::greenDiamondWhite)
    .required("hits on the green base flash it")
    .carries<Animator>("a hit on the base flashes it")
    .field("playerDiamondWhite", &GameManager::playerDiamondWhite)
    .required("hits on the blue base flash it")
    .carries<Animator>("a hit on the base flashes it")
    .field("HPTower", &GameManager::HPTower)
    .field("crossImage", &GameManager::crossImage)
    .required("the HP tower's marker")
    .field("rotate", &GameManager::rotate)
    .field("end", &GameManager::end)
    .field("lose", &GameManager::lose)
    .field("win", &GameManager::win)
    .field("test", &GameManager::test)
    .field("testLevel", &GameManager::testLevel)
    .field("closeCursor", &GameManager::closeCursor)
    .field("videoLose", &GameManager::videoLose)
    .operation("LoadScene", &GameManager::LoadScene)
    .operation("AdvanceLevel", &GameManager::AdvanceLevel)
    .routine("PlayerLose", &GameManager::PlayerLose)
    .routine("PlayerWin", &GameManager::PlayerWin)
    .validate(CheckLoader);

}  // namespace kale
