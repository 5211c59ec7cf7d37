// The builder's trigger contacts: the map's edge, obstacles and delivery pads; and getting up.
#include "builder/ai_manager.h"
#include "builder/tuning.h"
#include "castle/bricks_fall.h"
#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

// The edge and the obstacles count for the player's builder alone, while the pad check at the end
// runs for every builder.
void AIManager::OnTriggerEnter(const Contact& contact) {
  if (isPlayer()) {
    if (contact.other->CompareTag(tags::kZemin)) {
      // Off the map: the ground gives way and the match is lost.
      joystickMotor->SetEnabled(false);
      joystickMotor->canMove = false;
      rigid->SetKinematic(false);
      // ReactToMatchEnd makes the body kinematic on a loss unless this is set, which would stop
      // the builder in the air instead of letting it drop.
      fell = true;
      for (const NodeRef& ground : grounds)
        Require(ground->GetComponent<MeshCollider>()).SetEnabled(false);
      rigid->useGravity = true;
      rigid->ReleaseConstraints();
      gameManager->gameState = GameState::Lose;
    }
    if (contact.other->CompareTag(tags::kEngel)) {
      // Already down: further obstacle contacts are ignored until GetUp clears engel.
      if (engel == 1) return;
      // Counted in brick groups: with 2 on the back the obstacle does nothing, with 3 the builder
      // falls.
      if (collectedBricks >= tuning::kTowerLoad) {
        engel = 1;
        joystickMotor->SetEnabled(false);
        joystickMotor->canMove = false;
        rigid->SetKinematic(true);
        Require(gameObject().GetComponentInChildren<CapsuleCollider>(true)).SetEnabled(false);
        fell = true;
        SetBool(anim::kWalk, false);
        SetBool(anim::kIdle, false);
        SetBool(anim::kChop, false);
        SetBool(anim::kFall, true);
        // Drop the whole load, also what a running reveal had only partly shown.
        for (auto g = collectedBricksBehind.rbegin(); g != collectedBricksBehind.rend(); ++g) {
          Node& group = (*g)->node();
          // The bricks go off as well as their group, because OpenBricksBehind switches the group
          // on first and bricks left on would then show all at once.
          for (int c = group.childCount() - 1; c >= 0; --c)
            if (group.GetChild(c)->activeInHierarchy()) group.GetChild(c)->SetActive(false);
          (*g)->SetActive(false);
        }
        collectedBricks = 0;
        ObjectRef burst = world().CopyAsChild(bircksPrefab, brickFallPos.Get());
        Require(burst->GetComponent<BricksFall>()).explodeMe = true;
      }
    }
  }
  for (std::string_view pad : {tags::kMelee, tags::kRanged}) {
    // While fill is not 0 a pad is ignored, so a second contact can't start FillBase again.
    if (fill != 0 || !contact.other->CompareTag(pad)) continue;
    rigid->SetKinematic(true);
    joystickMotor->canMove = false;
    chopCount = 0;
    regrowingTowers = false;
    SetBool(anim::kWalk, false);
    SetBool(anim::kIdle, true);
    playState = PlayState::FillBase;
    StartRoutine("FillBase");
    fill = 1;
  }
}

// Reverses the stumble's switches, but the dropped load stays lost. Clearing fell lets HoldHeight
// act again, and clearing engel lets the next obstacle count.
void AIManager::GetUp() {
  SetBool(anim::kFall, false);
  joystickMotor->SetEnabled(true);
  joystickMotor->canMove = true;
  rigid->SetKinematic(false);
  Require(gameObject().GetComponentInChildren<CapsuleCollider>(true)).SetEnabled(true);
  fell = false;
  engel = 0;
}

}  // namespace kale
