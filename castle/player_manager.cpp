/*
 * Prepares the player's character when it is created, then on each frame turns the speed of its
 * rigid body into walk or idle flags on the animator. OnFrame uses the animator and body that
 * OnCreate looks up, so creation has to come first. The canMove and chopping flags gate the two
 * branches, and neither method here writes them. The table at the end binds the content names to
 * the members.
 */
#include "castle/player_manager.h"

#include "engine/animation/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/feedback_player.h"
#include "engine/packages/weapon_trail.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

namespace {
// Below this squared speed the body counts as standing still.
constexpr float kMovingSquaredSpeed = 1e-10f;
}  // namespace

// The component lookups, the search for the match controller and the fixed team replace whatever
// content stored in those fields. The tower lists and SimpleTrail are not looked up here and must
// already be filled in.
void PlayerManager::OnCreate() {
  animator = GetComponent<Animator>();
  rigid = GetComponent<RigidBody>();
  gameManager = world().FindObjectOfType<MyGameManager>();
  midMan = MidMan::Player;
  // Both lists are copied pair by pair, so the second must be at least as long as the first.
  for (size_t i = 0; i < collectibleTowers.size(); ++i) {
    // Entries are appended, so anything already in the _base lists stays in front. With two towers
    // and three transforms, the third transform is not copied; with three towers and two
    // transforms, the check stops the set-up at i = 2.
    collectibleTowers_base.push_back(collectibleTowers[i]);
    if (i >= collectibleTowersTransform.size()) ThrowMissing("tower in the tower lists");
    collectibleTowersTransform_base.push_back(collectibleTowersTransform[i]);
  }
  SimpleTrail->Init();
  navMeshAgent = GetComponent<NavAgent>();
  // The agent starts switched off, and neither method here turns it on again.
  navMeshAgent->SetEnabled(false);
}

void PlayerManager::OnFrame() {
  // Squared length avoids a square root. The threshold of 1e-10 matches a speed of 0.00001, so a
  // body at 0.001 (squared 1e-6) counts as moving.
  if (rigid->velocity().SqrLength() >= kMovingSquaredSpeed) {
    // Returning here leaves all three flags as they were: a body pushed along while canMove is off
    // keeps its current animation.
    if (!canMove) return;
    // The other two flags are cleared before the new one is set, so the three never stay on
    // together. Movement clears the chop flag even while chopping is on, because only the resting
    // branch looks at chopping.
    animator->SetBool(anim::kIdle, false);
    animator->SetBool(anim::kChop, false);
    animator->SetBool(anim::kWalk, true);
  } else {
    // Without this return, a resting character would have its chop flag cleared again on every
    // frame of the chop.
    if (chopping) return;
    animator->SetBool(anim::kWalk, false);
    animator->SetBool(anim::kChop, false);
    animator->SetBool(anim::kIdle, true);
  }
}

// Each range belongs to the field named just before it, so a new field must not be put between the
// two. The strings are the names content uses and have to stay the same if a member is renamed.
KALE_COMPONENT(PlayerManager)
    .field("joystickMotor", &PlayerManager::joystickMotor)
    .field("midMan", &PlayerManager::midMan)
    .field("animator", &PlayerManager::animator)
    .field("rigid", &PlayerManager::rigid)
    .field("gameManager", &PlayerManager::gameManager)
    .field("bircksBehind", &PlayerManager::bircksBehind)
    .field("velocity", &PlayerManager::velocity)
    .field("previousPos", &PlayerManager::previousPos)
    .field("canMove", &PlayerManager::canMove)
    .field("chopping", &PlayerManager::chopping)
    .field("ChopFeedBack", &PlayerManager::ChopFeedBack)
    .field("cornerFeedback", &PlayerManager::cornerFeedback)
    .field("rangedCreep", &PlayerManager::rangedCreep)
    .field("meleeCreep", &PlayerManager::meleeCreep)
    .field("bricks", &PlayerManager::bricks)
    .field("brickImages", &PlayerManager::brickImages)
    .field("_base", &PlayerManager::_base)
    .field("spawnPointMelee", &PlayerManager::spawnPointMelee)
    .field("spawnPointRanged", &PlayerManager::spawnPointRanged)
    .field("enemyBase", &PlayerManager::enemyBase)
    .field("SimpleTrail", &PlayerManager::SimpleTrail)
    .field("navMeshAgent", &PlayerManager::navMeshAgent)
    .field("collectibleTowers", &PlayerManager::collectibleTowers)
    .field("collectibleTowersTransform", &PlayerManager::collectibleTowersTransform)
    .field("collectedBricksBehind", &PlayerManager::collectedBricksBehind)
    .field("collectibleTowers_base", &PlayerManager::collectibleTowers_base)
    .field("collectibleTowersTransform_base", &PlayerManager::collectibleTowersTransform_base)
    .field("creeps", &PlayerManager::creeps)
    .field("collectedBricks", &PlayerManager::collectedBricks)
    .field("shuffleTowers", &PlayerManager::shuffleTowers)
    .field("selectedTower", &PlayerManager::selectedTower)
    .field("calculateDelay", &PlayerManager::calculateDelay)
    .field("cornermenID", &PlayerManager::cornermenID)
    .field("cornermen2ID", &PlayerManager::cornermen2ID)
    .field("numOfSpawnPoints", &PlayerManager::numOfSpawnPoints)
    .range(1, 1000, "soldiers are made at that many pads")
    .field("textNum", &PlayerManager::textNum)
    .field("setWin", &PlayerManager::setWin)
    .field("meleeCount", &PlayerManager::meleeCount)
    .range(0, 100000, "the count of soldiers made")
    .field("rangedCount", &PlayerManager::rangedCount)
    .range(0, 100000, "the count of soldiers made")
    .field("delay", &PlayerManager::delay)
    .field("arrived", &PlayerManager::arrived)
    .field("goToBricks", &PlayerManager::goToBricks)
    .field("playState", &PlayerManager::playState)
    .field("selectedTowerArchive", &PlayerManager::selectedTowerArchive)
    .field("selectedTowerArchiveForTransform", &PlayerManager::selectedTowerArchiveForTransform)
    .field("selectedTowerArchiveForBricks", &PlayerManager::selectedTowerArchiveForBricks)
    .field("text", &PlayerManager::text)
    .field("SpawnPointType", &PlayerManager::SpawnPointType)
    .field("enemyBaseLookAtPos", &PlayerManager::enemyBaseLookAtPos)
    .field("greenCreep", &PlayerManager::greenCreep)
    .field("blueCreep", &PlayerManager::blueCreep)
    .field("regrowingTowers", &PlayerManager::regrowingTowers)
    .field("choopeedTower", &PlayerManager::choopeedTower)
    .field("zOffSet", &PlayerManager::zOffSet)
    .field("xOffSet", &PlayerManager::xOffSet);

}  // namespace kale
