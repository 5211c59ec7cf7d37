// The spare builder's record, its set-up and its walks to a tower and home.
#include "builder/ai_yedek.h"

#include "builder/builder_steps.h"
#include "builder/tuning.h"
#include "castle/tower.h"
#include "combat/cornerman_manager.h"
#include "engine/animation/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/packages/feedback_player.h"
#include "engine/packages/weapon_trail.h"
#include "engine/registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

// Everything that needs setting once happens here, before the first frame. The reserves only spare
// allocations: a list that outgrows its room still works, it just moves its storage. The tower
// lists are copied while they are still complete, which has to come before any chop shortens them.
void AIYedek::OnCreate() {
  // Room for a whole match of chops and regrowths: the lists that come and go with the towers
  // grow here, not in the frames of the match.
  for (auto* list :
       {&collectibleTowers, &collectibleTowersTransform, &collectedBricksBehind, &bircksBehind})
    list->reserve(64);
  brickImages.reserve(16);
  selectedTowerArchive.reserve(64);
  // Regrowth brings towers back from these copies, so they keep every tower the level had.
  KeepTowerLists(collectibleTowers, collectibleTowersTransform, collectibleTowers_base,
                 collectibleTowersTransform_base);
  // The trail is set up here because the first arrival at a tower already activates it.
  SimpleTrail->Init();
  // The animator, match manager and agent are looked up here, so whatever content put in these
  // three fields is replaced.
  animator = GetComponent<Animator>();
  gameManager = world().FindObjectOfType<MyGameManager>();
  navMeshAgent = GetComponent<NavAgent>();
  // The agent stays off until a walk has its pause behind it; both walks switch it on in their
  // first step.
  navMeshAgent->SetEnabled(false);
}

// Starts a walk from scratch. shuffleTowers counts the steps done: 0 means not set off, 1 means
// under way, and on the way to a tower 2 means the agent's radius is set as well. If arrived
// stayed true from the last walk, the arrival test could never hold again.
void AIYedek::Enter(PlayState state) {
  calculateDelay = 0;
  playState = state;
  shuffleTowers = 0;
  arrived = false;
}

// Both walks ask this every frame, not just at the start, so once the pause is over it has to keep
// answering false until Enter clears calculateDelay.
bool AIYedek::Pausing() {
  return kale::Pausing(world(), calculateDelay, delay, tuning::kSparePauseFrom,
                       tuning::kSparePauseTo);
}

// True at most once per walk, since both walks set arrived as soon as it holds.
bool AIYedek::ArrivalTestHolds() const {
  const NavAgent& agent = *navMeshAgent;
  return !arrived && Arrived(agent);
}

void AIYedek::OnFrame() {
  // Outside the Start state nothing moves on, the pause before a walk included.
  if (gameManager->gameState != GameState::Start) return;
  // Collect and FillBase have no branch here: during them the chop animation's events and the
  // unloading routine carry the cycle, until one of the two walking states is set again.
  if (playState == PlayState::BackToBase)
    WalkHome();
  else if (playState == PlayState::GoToCollect)
    WalkToTower();
}

void AIYedek::WalkHome() {
  if (Pausing()) return;
  if (shuffleTowers == 0) {
    animator->SetBool(anim::kIdle, false);
    animator->SetBool(anim::kWalk, true);
    navMeshAgent->SetEnabled(true);
    shuffleTowers = 1;
  }
  // The base's position is read anew each frame, so the walk follows the node if it moves.
  Vec3 home = _base->node().position();
  navMeshAgent->SetDestination(home);
  if (!ArrivalTestHolds()) return;
  node().LookAt(home);
  animator->SetBool(anim::kWalk, false);
  animator->SetBool(anim::kIdle, true);
  // The state is set before the unloading starts: an unloading with nothing on the back ends
  // inside the start call and sends the builder out again, which must not be undone here.
  playState = PlayState::FillBase;
  // This too must come before the start call. Set afterwards, it could mark a newly begun walk as
  // already arrived, and that walk would never end.
  arrived = true;
  StartRoutine("FillBase");
}

void AIYedek::WalkToTower() {
  if (Pausing()) return;
  // Choosing happens once per walk. When no tower stands, shuffleTowers stays 0, so the choice is
  // tried again each frame without a new pause.
  if (shuffleTowers == 0) {
    // With no tower standing the builder waits where it is for a regrowth.
    if (collectibleTowers.empty()) return;
    // The one index serves both lists for the whole walk, so they must stay aligned and must not
    // shrink before the builder arrives; at() throws on an index past the end.
    selectedTower = world().random().Range(0, int(collectibleTowers.size()));
    // The archive keeps the tower's ID rather than its index, because positions in the lists shift
    // as towers come and go.
    selectedTowerArchive.push_back(
        Require(collectibleTowersTransform.at(size_t(selectedTower))->GetComponent<Tower>()).ID);
    animator->SetBool(anim::kIdle, false);
    animator->SetBool(anim::kWalk, true);
    navMeshAgent->SetEnabled(true);
    shuffleTowers = 1;
  }
  navMeshAgent->SetDestination(collectibleTowers.at(size_t(selectedTower))->node().position());
  // Runs once per walk, right after the first destination is given; step 2 keeps later frames from
  // setting the radius again.
  if (shuffleTowers == 1) {
    navMeshAgent->radius = tuning::kAgentRadius;
    shuffleTowers = 2;
  }
  if (!ArrivalTestHolds()) return;
  // The builder walks to the walk-to point but turns to the tower itself, so that it faces what it
  // chops.
  node().LookAt(collectibleTowersTransform.at(size_t(selectedTower))->node().position());
  animator->SetBool(anim::kWalk, false);
  animator->SetBool(anim::kChop, true);
  SimpleTrail->Activate();
  arrived = true;
  playState = PlayState::Collect;
}

// Registers the fields, operations and routines under the names by which content and StartRoutine
// find them, so "FillBase" here must match the name WalkHome starts. A required or range rule
// applies to the field just above it. spawnPoint2 is needed only by count: with numOfSpawnPoints
// at 1 it may stay empty, with 2 it must be set.
KALE_COMPONENT(AIYedek)
    .field("reGrowFeedBacks", &AIYedek::reGrowFeedBacks)
    .field("ChopFeedBack", &AIYedek::ChopFeedBack)
    .required("every chop plays it")
    .field("cornerFeedback", &AIYedek::cornerFeedback)
    .required("every soldier made alone plays it")
    .field("bricks", &AIYedek::bricks)
    .field("brickImages", &AIYedek::brickImages)
    .field("bricksPos", &AIYedek::bricksPos)
    .field("_base", &AIYedek::_base)
    .required("the builder walks there to unload")
    .field("spawnPoint", &AIYedek::spawnPoint)
    .required("soldiers are made there")
    .field("spawnPoint2", &AIYedek::spawnPoint2)
    .required("with two spawn points soldiers are also made there", SetBy::Placement,
              [](const AIYedek& b) { return b.numOfSpawnPoints != 1; })
    .field("SimpleTrail", &AIYedek::SimpleTrail)
    .required("its creation step and every chop use it")
    .field("midMan", &AIYedek::midMan)
    .field("animator", &AIYedek::animator)
    .field("navMeshAgent", &AIYedek::navMeshAgent)
    .field("gameManager", &AIYedek::gameManager)
    .field("bircksBehind", &AIYedek::bircksBehind)
    .field("collectibleTowers", &AIYedek::collectibleTowers)
    .field("collectibleTowersTransform", &AIYedek::collectibleTowersTransform)
    .field("collectedBricksBehind", &AIYedek::collectedBricksBehind)
    .field("collectibleTowers_base", &AIYedek::collectibleTowers_base)
    .field("collectibleTowersTransform_base", &AIYedek::collectibleTowersTransform_base)
    .field("collectedBricks", &AIYedek::collectedBricks)
    .field("shuffleTowers", &AIYedek::shuffleTowers)
    .field("selectedTower", &AIYedek::selectedTower)
    .field("calculateDelay", &AIYedek::calculateDelay)
    .field("cornermenID", &AIYedek::cornermenID)
    .field("cornermen2ID", &AIYedek::cornermen2ID)
    .field("numOfSpawnPoints", &AIYedek::numOfSpawnPoints)
    .range(1, 1000, "soldiers are made at that many pads")
    .field("textNum", &AIYedek::textNum)
    .field("delay", &AIYedek::delay)
    .field("arrived", &AIYedek::arrived)
    .field("goToBricks", &AIYedek::goToBricks)
    .field("playState", &AIYedek::playState)
    .field("cornerMan", &AIYedek::cornerMan)
    .required("every unloading makes soldiers from it")
    .carries<CornermanManager>("every soldier made sets it")
    .field("cornerManPlaces", &AIYedek::cornerManPlaces)
    .field("cornerManPlaces_base", &AIYedek::cornerManPlaces_base)
    .field("selectedTowerArchive", &AIYedek::selectedTowerArchive)
    .field("canvasGroup", &AIYedek::canvasGroup)
    .field("text", &AIYedek::text)
    .field("spawnPoints", &AIYedek::spawnPoints)
    .operation("ChopTower", &AIYedek::ChopTower)
    .operation("DisableTowerBricks", &AIYedek::DisableTowerBricks)
    .operation("CanvasGrp", &AIYedek::CanvasGrp)
    .routine("DisableTowerBricksIE", &AIYedek::DisableTowerBricksIE)
    .routine("FillBase", &AIYedek::FillBase)
    .routine("ReGrowTowers", &AIYedek::ReGrowTowers)
    .routine("SetCanvasGroupAlpha", &AIYedek::SetCanvasGroupAlpha)
    .needs<NavAgent>("its walks use it")
    .drivesAnimator({{std::string(anim::kWalk), std::string(anim::kIdle), std::string(anim::kChop)},
                     {},
                     SetBy::Placement,
                     anim::BrickIcon(0).substr(0, 1)})
    .validate(CheckSpareBuilder);

}  // namespace kale
