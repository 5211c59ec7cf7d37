// Unloading at the base: the castle takes the load, the back empties brick by brick.
#include "builder/ai_manager.h"
#include "builder/builder_steps.h"
#include "builder/tuning.h"
#include "combat/nexus.h"
#include "engine/audio/audio_world.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

Routine AIManager::FillBase() {
  // The castle reads the load in its first step, before anything here changes it.
  StartRoutine("BuildTower");
  for (Unloading back(collectedBricksBehind); back.TakeNextBrick();) {
    PlaySound(world(), "unload", node().position());
    co_await WaitSeconds{tuning::kUnloadInterval};
  }
  if (gameManager->gameState != GameState::Start) co_return;
  if (!isPlayer()) myNexus->isAttacked = false;
  Enter(PlayState::GoToCollect);
  collectedBricks = 0;
  if (isPlayer()) {
    rigid->SetKinematic(false);
    joystickMotor->canMove = true;
  }
}

}  // namespace kale
