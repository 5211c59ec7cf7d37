#include "builder/ai_manager.h"

#include <limits>

#include "builder/builder_steps.h"
#include "castle/kale.h"
#include "combat/nexus.h"
#include "engine/animation/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/feedback_player.h"
#include "engine/packages/weapon_trail.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"

namespace kale {

void AIManager::OnCreate() {
  StartPos = node().position();
  // Room for a whole match of chops and regrowths: the lists that come and go with the towers
  // grow here, not in the frames of the match.
  for (auto* archive :
       {&selectedTowerArchive, &selectedTowerArchiveForTransform, &selectedTowerArchiveForBricks})
    archive->reserve(64);
  for (auto* list : {&collectibleTowers, &collectibleTowersTransform, &collectedBricksBehind,
                     &bircksBehind, &playerTowers})
    list->reserve(64);
  brickImages.reserve(16);
  // Regrowth brings towers back from these copies, so they keep every tower the level had.
  KeepTowerLists(collectibleTowers, collectibleTowersTransform, collectibleTowers_base,
                 collectibleTowersTransform_base);
  manager = world().FindObjectOfType<GameManager>();
  SimpleTrail->Init();
  rigid = GetComponent<RigidBody>();
  animator = GetComponent<Animator>();
  gameManager = world().FindObjectOfType<MyGameManager>();
  navMeshAgent = GetComponent<NavAgent>();
  joystickMotor = GetComponent<JoystickMotor>();
  navMeshAgent->SetEnabled(false);
}

void AIManager::Tag() {
  std::string_view tag;
  if (midMan == MidMan::Green)
    tag = tags::kGreen;
  else if (midMan == MidMan::Player)
    tag = tags::kBlue;
  else
    return;
  for (const ObjectRef& creep : creeps)
    creep->SetTag(tag);
}

ObjectRef AIManager::FindClosestTower(std::string_view tag) {
  closest = nullptr;
  TagList found = world().FindWithTag(tag);
  playerTowers.clear();
  float best = std::numeric_limits<float>::infinity();
  Vec3 here = node().position();
  for (const ObjectRef& o : found) {
    playerTowers.push_back(o);
    float d = SqrDistance(o->node().position(), here);
    if (d < best) {
      closest = o;
      best = d;
    }
  }
  return closest;
}

KALE_COMPONENT(AIManager)
    .field("joystickMotor", &AIManager::joystickMotor)
    .field("rigid", &AIManager::rigid)
    .field("gameManager", &AIManager::gameManager)
    .field("bircksBehind", &AIManager::bircksBehind)
    .field("velocity", &AIManager::velocity)
    .field("previousPos", &AIManager::previousPos)
    .field("canMove", &AIManager::canMove)
    .field("chopping", &AIManager::chopping)
    .field("ChopFeedBack", &AIManager::ChopFeedBack)
    .field("cornerFeedback", &AIManager::cornerFeedback)
    .field("HPFeedback", &AIManager::HPFeedback)
    .field("rangedCreep", &AIManager::rangedCreep)
    .field("meleeCreep", &AIManager::meleeCreep)
    .field("bricks", &AIManager::bricks)
    .field("brickImages", &AIManager::brickImages)
    .field("_base", &AIManager::_base)
    .field("spawnPointMelee", &AIManager::spawnPointMelee)
    .field("spawnPointRanged", &AIManager::spawnPointRanged)
    .field("enemyBase", &AIManager::enemyBase)
    .field("SimpleTrail", &AIManager::SimpleTrail)
    .field("midMan", &AIManager::midMan)
    .field("animator", &AIManager::animator)
    .field("navMeshAgent", &AIManager::navMeshAgent)
    .field("collectibleTowers", &AIManager::collectibleTowers)
    .field("collectibleTowersTransform", &AIManager::collectibleTowersTransform)
    .field("collectedBricksBehind", &AIManager::collectedBricksBehind)
    .field("collectibleTowers_base", &AIManager::collectibleTowers_base)
    .field("collectibleTowersTransform_base", &AIManager::collectibleTowersTransform_base)
    .field("creeps", &AIManager::creeps)
    .field("collectedBricks", &AIManager::collectedBricks)
    .field("shuffleTowers", &AIManager::shuffleTowers)
    .field("selectedTower", &AIManager::selectedTower)
    .field("calculateDelay", &AIManager::calculateDelay)
    .field("cornermenID", &AIManager::cornermenID)
    .field("cornermen2ID", &AIManager::cornermen2ID)
    .field("numOfSpawnPoints", &AIManager::numOfSpawnPoints)
    .field("textNum", &AIManager::textNum)
    .field("setWin", &AIManager::setWin)
    .field("meleeCount", &AIManager::meleeCount)
    .field("rangedCount", &AIManager::rangedCount)
    .field("calcHP", &AIManager::calcHP)
    .field("switchHPstate", &AIManager::switchHPstate)
    .field("delay", &AIManager::delay)
    .field("arrived", &AIManager::arrived)
    .field("goToBricks", &AIManager::goToBricks)
    .field("playState", &AIManager::playState)
    .field("selectedTowerArchive", &AIManager::selectedTowerArchive)
    .field("selectedTowerArchiveForTransform", &AIManager::selectedTowerArchiveForTransform)
    .field("selectedTowerArchiveForBricks", &AIManager::selectedTowerArchiveForBricks)
    .field("text", &AIManager::text)
    .field("SpawnPointType", &AIManager::SpawnPointType)
    .field("enemyBaseLookAtPos", &AIManager::enemyBaseLookAtPos)
    .field("greenCreep", &AIManager::greenCreep)
    .field("blueCreep", &AIManager::blueCreep)
    .field("regrowingTowers", &AIManager::regrowingTowers)
    .field("choopeedTower", &AIManager::choopeedTower)
    .field("zOffSet", &AIManager::zOffSet)
    .field("xOffSet", &AIManager::xOffSet)
    .field("myNexus", &AIManager::myNexus)
    .field("towers", &AIManager::towers)
    .field("towerPos", &AIManager::towerPos)
    .field("grounds", &AIManager::grounds)
    .field("HP", &AIManager::HP)
    .field("HPTower", &AIManager::HPTower)
    .field("HPTowerPos", &AIManager::HPTowerPos)
    .field("brickFallPos", &AIManager::brickFallPos)
    .field("bircksParent", &AIManager::bircksParent)
    .field("bircksPrefab", &AIManager::bircksPrefab)
    .field("canvas", &AIManager::canvas)
    .field("StartPos", &AIManager::StartPos)
    .field("manager", &AIManager::manager)
    .field("kale", &AIManager::kale)
    .field("kaleParts", &AIManager::kaleParts)
    .field("produceCreeps", &AIManager::produceCreeps)
    .field("explosionForce", &AIManager::explosionForce)
    .field("enemyAI", &AIManager::enemyAI)
    .field("choppedTower", &AIManager::choppedTower)
    .field("choppingTowers", &AIManager::choppingTowers)
    .field("chopCount", &AIManager::chopCount)
    .field("fill", &AIManager::fill)
    .field("fell", &AIManager::fell)
    .field("engel", &AIManager::engel)
    .field("closest", &AIManager::closest)
    .field("myTargetTower", &AIManager::myTargetTower)
    .field("playerTowers", &AIManager::playerTowers)
    .operation("Tag", &AIManager::Tag)
    .operation("GetUp", &AIManager::GetUp)
    .operation("ChopTower", &AIManager::ChopTower)
    .operation("ChopOff", &AIManager::ChopOff)
    .operation("ChopHP", &AIManager::ChopHP)
    .operation("DisableTowerBricks", &AIManager::DisableTowerBricks)
    .operation("CanvasGrp", &AIManager::CanvasGrp)
    .routine("DisableTowerBricksIE", &AIManager::DisableTowerBricksIE)
    .routine("OpenBricksBehind", &AIManager::OpenBricksBehind)
    .routine("ReGrowTowers", &AIManager::ReGrowTowers)
    .routine("SetCanvasGroupAlpha", &AIManager::SetCanvasGroupAlpha)
    .routine("FillBase", &AIManager::FillBase)
    .routine("BuildTower", &AIManager::BuildTower);

}  // namespace kale
