/*
 * Prepares a builder at creation, marks its soldiers with their team's tag, finds the nearest
 * object carrying a given tag, and describes the component to the engine's registry. The creation
 * step comes first: it reserves the lists, keeps copies of the tower lists and stores the handles
 * to the managers and to the builder's own components. The tag search leaves its result in the
 * builder's fields as well as returning it, so each search replaces what the one before left
 * there. The registration at the end ties each field to its name and states which fields a builder
 * must have set, often depending on its team.
 */
#include "builder/ai_manager.h"

#include <limits>

#include "builder/builder_steps.h"
#include "castle/bricks_fall.h"
#include "castle/kale.h"
#include "combat/cornerman_manager.h"
#include "combat/nexus.h"
#include "engine/animation/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/feedback_player.h"
#include "engine/packages/weapon_trail.h"
#include "engine/physics/collider.h"
#include "engine/physics/joystick_motor.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"
#include "scenery/rotate_diamond.h"

namespace kale {

void AIManager::OnCreate() {
  // Taken before anything here moves the builder; it replaces whatever the registered field held
  // until now.
  StartPos = node().position();
  // Room for a whole match of chops and regrowths: the lists that come and go with the towers
  // grow here, not in the frames of the match.
  for (auto* archive :
       {&selectedTowerArchive, &selectedTowerArchiveForTransform, &selectedTowerArchiveForBricks})
    archive->reserve(64);
  // Reserving changes the capacity only: towers already in these lists stay, and a 65th entry
  // still fits at the price of an allocation. The pointers in one braced list must all have the
  // same type, so a list of another element type needs a loop or a line of its own.
  for (auto* list : {&collectibleTowers, &collectibleTowersTransform, &collectedBricksBehind,
                     &bircksBehind, &playerTowers})
    list->reserve(64);
  // Reserved apart from the others because it gets room for 16 entries, not 64.
  brickImages.reserve(16);
  // Regrowth brings towers back from these copies, so they keep every tower the level had.
  KeepTowerLists(collectibleTowers, collectibleTowersTransform, collectibleTowers_base,
                 collectibleTowersTransform_base);
  // Two different managers are looked up in this method: `manager` is the GameManager and
  // `gameManager` the MyGameManager. Both are searched for across the world, while the components
  // below come from the builder's own object. The handles are stored once, so a manager created
  // after this step is not picked up here.
  manager = world().FindObjectOfType<GameManager>();
  // The trail is used at once, so SimpleTrail has to be set before creation; the registration
  // below lists it as required for that reason.
  SimpleTrail->Init();
  rigid = GetComponent<RigidBody>();
  animator = GetComponent<Animator>();
  gameManager = world().FindObjectOfType<MyGameManager>();
  navMeshAgent = GetComponent<NavAgent>();
  joystickMotor = GetComponent<JoystickMotor>();
  // This has to follow the lookup that fills navMeshAgent. The agent starts switched off and stays
  // so until something enables it. The registration's needs<> entry names NavAgent because of this
  // use.
  navMeshAgent->SetEnabled(false);
}

// Gives the soldiers in `creeps` their side's tag, which is what a search by tag such as
// FindClosestTower() goes by. It covers only the soldiers in the list at the time of the call, so
// one added later keeps its own tag until the next call. With an empty list nothing happens.
void AIManager::Tag() {
  std::string_view tag;
  // The player's side carries the blue tag. A builder of any other team returns early and leaves
  // its soldiers' tags as they are, instead of overwriting them with an empty one.
  if (midMan == MidMan::Green)
    tag = tags::kGreen;
  else if (midMan == MidMan::Player)
    tag = tags::kBlue;
  else
    return;
  for (const ObjectRef& creep : creeps)
    creep->SetTag(tag);
}

// Walks every object with the tag and keeps the nearest to the builder, returning null when there
// is none. Nothing checks that the objects are towers; the tag alone decides. Besides the return
// value, the call rewrites two fields: `closest` with the winner and `playerTowers` with
// everything found, in the order found.
ObjectRef AIManager::FindClosestTower(std::string_view tag) {
  // Reset first, or a search that finds nothing would return the winner of an earlier one.
  closest = nullptr;
  TagList found = world().FindWithTag(tag);
  // Clearing keeps the capacity reserved in OnCreate(), so refilling with up to 64 objects
  // allocates nothing.
  playerTowers.clear();
  // Starting from infinity lets the first object at a finite distance win without a special case.
  float best = std::numeric_limits<float>::infinity();
  Vec3 here = node().position();
  for (const ObjectRef& o : found) {
    playerTowers.push_back(o);
    // Squared distances order the objects just as true distances would, without a square root: 2 m
    // and 3 m compare as 4 and 9.
    float d = SqrDistance(o->node().position(), here);
    // Strictly less, so on a tie the object found first stays. With squared distances 9, 4 and 4
    // the second object wins and the third does not replace it.
    if (d < best) {
      closest = o;
      best = d;
    }
  }
  return closest;
}

namespace {
// The teams whose castles make soldiers.
bool MakesSoldiers(const AIManager& b) {
  // The same two teams that Tag() has a tag for. The registration below uses this as a condition,
  // so a yellow or purple builder may go without a soldier template, an enemy base and the other
  // fields tied to it.
  return b.midMan == MidMan::Player || b.midMan == MidMan::Green;
}
}  // namespace

// A .required, .carries or .range qualifies the .field just before it, so a new field must not be
// put between a field and its checks. A check ending in a function applies only to builders for
// which that function returns true; without one it applies to every builder. The names repeat the
// members' spelling, odd ones included, and whatever looks a field up by name depends on it.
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
    .required("every strike on a tower plays it")
    .field("cornerFeedback", &AIManager::cornerFeedback)
    .field("HPFeedback", &AIManager::HPFeedback)
    .required("every strike on the HP tower plays it")
    .field("rangedCreep", &AIManager::rangedCreep)
    .field("meleeCreep", &AIManager::meleeCreep)
    .required("the castle makes this team's soldiers from it", SetBy::Placement, MakesSoldiers)
    .carries<CornermanManager>("soldier production sets it", SetBy::Placement, MakesSoldiers)
    .field("bricks", &AIManager::bricks)
    .field("brickImages", &AIManager::brickImages)
    .field("_base", &AIManager::_base)
    .required("the builder walks there to unload", SetBy::Placement,
              [](const AIManager& b) {
                // These are teams MakesSoldiers() turns down. A yellow builder therefore needs
                // `_base`, while a green one may leave it empty but must have spawnPointRanged, by
                // the condition a few entries further on.
                return b.midMan == MidMan::Yellow || b.midMan == MidMan::Purple;
              })
    .field("spawnPointMelee", &AIManager::spawnPointMelee)
    .required("soldiers are made there, and builder and soldiers face it when the match ends")
    .field("spawnPointRanged", &AIManager::spawnPointRanged)
    .required("the green builder unloads there on some trips", SetBy::Placement,
              [](const AIManager& b) { return b.midMan == MidMan::Green; })
    .field("enemyBase", &AIManager::enemyBase)
    .required("every soldier the castle makes marches on it", SetBy::Placement, MakesSoldiers)
    .field("SimpleTrail", &AIManager::SimpleTrail)
    .required("its creation step and every chop use it")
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
    .range(1, 1000, "soldiers are made at that many pads")
    .field("textNum", &AIManager::textNum)
    .field("setWin", &AIManager::setWin)
    .field("meleeCount", &AIManager::meleeCount)
    .range(0, 100000, "the count of soldiers made")
    .field("rangedCount", &AIManager::rangedCount)
    .range(0, 100000, "the count of soldiers made")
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
    .required("soldiers face it when they strike the base", SetBy::Placement, MakesSoldiers)
    .field("greenCreep", &AIManager::greenCreep)
    .field("blueCreep", &AIManager::blueCreep)
    .field("regrowingTowers", &AIManager::regrowingTowers)
    .field("choopeedTower", &AIManager::choopeedTower)
    .field("zOffSet", &AIManager::zOffSet)
    .field("xOffSet", &AIManager::xOffSet)
    .field("myNexus", &AIManager::myNexus)
    .required("the frame step and the HP tower read the base's life")
    .field("towers", &AIManager::towers)
    .required("regrowth brings towers back from its children")
    .field("towerPos", &AIManager::towerPos)
    .required("regrowth brings walk-to points back from its children")
    .field("grounds", &AIManager::grounds)
    .field("HP", &AIManager::HP)
    .field("HPTower", &AIManager::HPTower)
    .required("chopping the HP tower switches it off")
    .carries<BoxCollider, MeshRenderer, RotateDiamond>("chopping the HP tower switches these off")
    .field("HPTowerPos", &AIManager::HPTowerPos)
    .required("the builder walks there to chop the HP tower", SetBy::Placement,
              [](const AIManager& b) { return !b.isPlayer(); })
    .field("brickFallPos", &AIManager::brickFallPos)
    .required("a stumble drops the load there", SetBy::Placement,
              [](const AIManager& b) { return b.isPlayer(); })
    .field("bircksParent", &AIManager::bircksParent)
    .required("every strike lights one of its icons")
    .field("bircksPrefab", &AIManager::bircksPrefab)
    .required("a stumble bursts the load from it", SetBy::Placement,
              [](const AIManager& b) { return b.isPlayer(); })
    .carries<BricksFall>("a stumble bursts it", SetBy::Placement,
                         [](const AIManager& b) { return b.isPlayer(); })
    .field("canvas", &AIManager::canvas)
    .required("the first strike shows it")
    .field("StartPos", &AIManager::StartPos)
    .field("manager", &AIManager::manager)
    .field("kale", &AIManager::kale)
    .required("every delivery builds this castle")
    .field("kaleParts", &AIManager::kaleParts)
    .field("produceCreeps", &AIManager::produceCreeps)
    .field("explosionForce", &AIManager::explosionForce)
    .field("enemyAI", &AIManager::enemyAI)
    .required("this team's soldiers knock bricks off the enemy castle through it", SetBy::Placement,
              MakesSoldiers)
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
    .routine("BuildTower", &AIManager::BuildTower)
    .needs<RigidBody, NavAgent, JoystickMotor>("its creation step and its walks use it")
    .drivesAnimator({{std::string(anim::kWalk), std::string(anim::kIdle), std::string(anim::kChop),
                      std::string(anim::kFall)},
                     {std::string(anim::kVictory), std::string(anim::kDefeat)},
                     SetBy::Placement,
                     anim::BrickIcon(0).substr(0, 1)})
    .validate(CheckBuilder);

}  // namespace kale
