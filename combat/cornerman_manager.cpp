// The soldier's record, its set-up on creation and its three searches.
#include "combat/cornerman_manager.h"

#include <limits>
#include <typeinfo>

#include "builder/ai_manager.h"
#include "combat/rocket.h"
#include "combat/rotation_field.h"
#include "combat/soldier_roster.h"
#include "engine/animation/animator.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "match/my_game_manager.h"

namespace kale {

// Links a new soldier to its match and to the team rosters, then answers its searches for enemies
// and friends. Enemy searches go through the world's shared SoldierRoster: its index finds the
// nearest soldier and its list is shared into `enemies`, which LetStrikeBack later reads. Friend
// searches walk the tagged objects themselves and build a list of their own. Results stay in the
// soldier's fields as well as being returned, and both friend searches fill the same `friends`, so
// the later one replaces the list of the earlier.
CornermanManager* SoldierOf(const GameObject& object) {
  // Soldiers carry their record first; the exact type is checked before a general cast.
  for (const auto& c : object.components()) {
    const Component& component = *c;
    // Only an exact CornermanManager matches here, which makes the static_cast sound; a derived
    // class falls through to the general lookup below.
    if (typeid(component) == typeid(CornermanManager))
      return static_cast<CornermanManager*>(c.get());
  }
  return object.GetComponent<CornermanManager>();
}

void CornermanManager::OnCreate() {
  animator = GetComponent<Animator>();
  SoldierRoster& roster = Roster();
  MyGameManager* match = roster.match.TryGet();
  // The match found by one soldier is kept on the roster for the next. The world is searched again
  // only when that match is gone or its object is inactive.
  if (!match || !match->gameObject().activeInHierarchy()) {
    match = world().FindObjectOfType<MyGameManager>();
    roster.match = match;
  }
  gameManager = match;
  // The rosters soldiers search are made with the first soldier, not in its first search.
  roster.Expect(tags::kBlue);
  roster.Expect(tags::kGreen);
}

ObjectRef CornermanManager::FindClosestEnemy(std::string_view tag) {
  SearchEnemies(tag);
  return closest;
}

const SoldierRoster::Team& CornermanManager::SearchEnemies(std::string_view tag) {
  // Every soldier that searches a tag in the same state of the battle gets the same list, and
  // the same nearest object as walking the list would give.
  const SoldierRoster::Team& team = SearchNearestEnemy(FindTag(tag));
  // Shared after the nearest search, so that `closest` and `enemies` come from the same roster.
  enemies.Share(team.found);
  return team;
}

const SoldierRoster::Team& CornermanManager::SearchNearestEnemy(int tagId) {
  const SoldierRoster::Team& team = Roster().Current(tagId);
  // Last frame's answer is where the search starts, followed through a change of members.
  int hint = team.Renumber(closestStamp_, closestSlot_);
  // The hint decides only where the search starts, never its answer: with 20 points, a hint of -1
  // or 20 starts at the root and finds the same soldier.
  int nearest = team.index.Nearest(node().position(), hint);
  closestSlot_ = nearest;
  // A slot means something only under the numbering it was found in, so slot and stamp are stored
  // together.
  closestStamp_ = team.numbering();
  // An empty team gives -1, which clears `closest` instead of leaving last frame's enemy in it.
  closest = nearest >= 0 ? team.found[size_t(nearest)] : ObjectRef();
  return team;
}

ObjectRef CornermanManager::FindClosestFriend(std::string_view tag, FightWhom _fightWhom) {
  closestFriend = nullptr;
  std::vector<ObjectRef> found;
  float best = std::numeric_limits<float>::infinity();
  Vec3 here = node().position();
  for (const ObjectRef& o : world().FindWithTag(tag)) {
    CornermanManager& other = Require(SoldierOf(*o));
    // A soldier leaves itself out by ID, so two friends with the same ID would not see each other.
    if (other.fightWhom != _fightWhom || other.ID == ID) continue;
    found.push_back(o);
    // Squared distances sort as real ones do: 3 and 4 become 9 and 16.
    float d = SqrDistance(o->node().position(), here);
    // Strictly nearer, so of equals the first met stays: 9, 4, 4 picks the second.
    if (d < best) {
      closestFriend = o;
      best = d;
    }
  }
  friends = SoldierList(std::move(found));
  return closestFriend;
}

ObjectRef CornermanManager::FindFirend(std::string_view tag, FightWhom _fightWhom, NodeRef _base) {
  std::vector<ObjectRef> found;
  float farthest = 0;
  for (const ObjectRef& o : world().FindWithTag(tag)) {
    CornermanManager& other = Require(SoldierOf(*o));
    if (other.fightWhom != _fightWhom || other.ID == ID) continue;
    found.push_back(o);
    // Measured from the base, not from this soldier; `_base` must be set once any friend passes
    // the filter.
    float d = Distance(_base->node().position(), o->node().position());
    // Keeps the farthest: distances 3, 7, 5 pick the 7.
    if (d > farthest) {
      friend_ = o;
      farthest = d;
    }
  }
  friends = SoldierList(std::move(found));
  return friend_;
}

// ShootM starts its routine by the string "CanShoot", so the name registered here and the one
// there must change together.
KALE_COMPONENT(CornermanManager)
    .field("fightWhom", &CornermanManager::fightWhom)
    .field("cornerman", &CornermanManager::cornerman)
    .field("creepType", &CornermanManager::creepType)
    .field("straightQ", &CornermanManager::straightQ)
    .field("rightQ", &CornermanManager::rightQ)
    .field("leftQ", &CornermanManager::leftQ)
    .field("ID", &CornermanManager::ID)
    .field("life", &CornermanManager::life)
    .range(1, 1000000, "a soldier with no life falls at the first blow")
    .field("attack", &CornermanManager::attack)
    .field("setOffset", &CornermanManager::setOffset)
    .field("calculateDelay", &CornermanManager::calculateDelay)
    .field("reset", &CornermanManager::reset)
    .field("shoot", &CornermanManager::shoot)
    .field("setWin", &CornermanManager::setWin)
    .field("zOffSet", &CornermanManager::zOffSet)
    .field("xOffSet", &CornermanManager::xOffSet)
    .field("delay", &CornermanManager::delay)
    .field("zOffSetForBase", &CornermanManager::zOffSetForBase)
    .field("attackRandomTurn", &CornermanManager::attackRandomTurn)
    .field("xOffSetForBase", &CornermanManager::xOffSetForBase)
    .field("animator", &CornermanManager::animator)
    .field("gameManager", &CornermanManager::gameManager)
    .field("goToBase", &CornermanManager::goToBase)
    .field("goToTarget", &CornermanManager::goToTarget)
    .field("canAttack", &CornermanManager::canAttack)
    .field("attackRange", &CornermanManager::attackRange)
    .field("attackingCreep", &CornermanManager::attackingCreep)
    .field("closest", &CornermanManager::closest)
    .field("target", &CornermanManager::target)
    .field("closestFriend", &CornermanManager::closestFriend)
    .field("friend", &CornermanManager::friend_)
    .field("enemies", &CornermanManager::enemies)
    .field("friends", &CornermanManager::friends)
    .field("enemyBase", &CornermanManager::enemyBase)
    .field("rocket", &CornermanManager::rocket)
    .required("a ranged soldier fires through it", SetBy::Template,
              [](const CornermanManager& s) { return s.isRanged(); })
    .field("aIManager", &CornermanManager::aIManager)
    .required(
        "a soldier placed in a level reaches its builder through it at the base and at the end")
    .describe()
    .operation("Hit", &CornermanManager::Hit)
    .operation("ShootM", &CornermanManager::ShootM)
    .routine("CanShoot", &CornermanManager::CanShoot)
    .drivesAnimator({{std::string(anim::kRun), std::string(anim::kAttack),
                      std::string(anim::kSoldierIdle)},
                     {std::string(anim::kVictory), std::string(anim::kDefeat)},
                     SetBy::Template,
                     ""})
    .validate(CheckSoldier);

// The shot's turn flag is private: written only by the soldier's own shots and routine.
void CornermanManager::Describe(TypeBuilder<CornermanManager>& type) {
  // A pointer to a private member can be formed only with the class's own access, which this
  // static member has and the list above lacks.
  type.field("canWaitShoot", &CornermanManager::canWaitShoot);
}

}  // namespace kale
