// Soldier targeting: the enemy search, the order of the enemy list (melee before ranged, weakest
// first, first found among equals), the friend searches, and that the shared enemy list gives
// every soldier exactly what its own search and sort would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "combat/soldier_roster.h"
#include "engine/registry.h"
#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

// What a soldier standing at `here` finds by walking every tagged object and sorting them.
struct Literal {
  std::vector<ObjectRef> found;
  std::vector<ObjectRef> ordered;
  ObjectRef closest;
};

Literal SearchAndSort(World& world, std::string_view tag, const Vec3& here) {
  Literal out;
  out.found = world.FindWithTag(tag);
  float best = std::numeric_limits<float>::infinity();
  for (const ObjectRef& o : out.found) {
    float d = SqrDistance(o->node().position(), here);
    if (d < best) {
      best = d;
      out.closest = o;
    }
  }
  out.ordered = out.found;
  auto life = [](const ObjectRef& o) { return SoldierOf(*o)->life; };
  auto kind = [](const ObjectRef& o) { return SoldierOf(*o)->creepType; };
  std::stable_sort(out.ordered.begin(), out.ordered.end(),
                   [&](const ObjectRef& a, const ObjectRef& b) { return life(a) < life(b); });
  std::stable_sort(out.ordered.begin(), out.ordered.end(),
                   [&](const ObjectRef& a, const ObjectRef& b) { return kind(a) < kind(b); });
  return out;
}

std::vector<ObjectRef> Items(const SoldierList& list) {
  return {list.begin(), list.end()};
}

TEST(Targeting, TheEnemySearchListsEveryTaggedObjectAndKeepsTheFirstOfTheNearest) {
  Battle battle;
  CornermanManager& seeker = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  EXPECT_EQ(seeker.FindClosestEnemy("green"), ObjectRef());
  EXPECT_TRUE(seeker.enemies.empty());
  CornermanManager& far = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 9});
  CornermanManager& tieA = battle.Soldier(Side::Green, Kind::Melee, {3, 0, 4});
  CornermanManager& tieB = battle.Soldier(Side::Green, Kind::Ranged, {-4, 0, 3});
  CornermanManager& striking = battle.Soldier(Side::Green, Kind::Melee, {0, 4, 8});
  striking.attackRange = striking.canAttack = true;
  battle.Frames(1);
  seeker.node().SetPosition({0, 0, 0});
  battle.Frames(1);  // positions moved between frames are read again
  ObjectRef found = seeker.FindClosestEnemy("green");
  EXPECT_EQ(found, tieA.gameObject().ref());
  EXPECT_EQ(seeker.closest, found);
  std::vector<ObjectRef> expected{far.gameObject().ref(), tieA.gameObject().ref(),
                                  tieB.gameObject().ref(), striking.gameObject().ref()};
  EXPECT_EQ(Items(seeker.enemies), expected);
}

struct OrderCase {
  const char* name;
  std::vector<std::tuple<Kind, int, float>> enemies;  // kind, life, distance
  int target;                                         // index into `enemies`
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class TargetOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TargetOrder, TheTargetIsTheWeakestMeleeThenTheWeakestRangedFirstFound) {
  Battle battle;
  std::vector<GameObject*> enemies;
  for (auto [kind, life, distance] : GetParam().enemies)
    enemies.push_back(&battle.Soldier(Side::Green, kind, {0, 0, distance}, life).gameObject());
  CornermanManager& seeker = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  // Everyone holds still this frame: the seeker chooses, nobody walks far.
  battle.Frames(1);
  EXPECT_EQ(seeker.target.TryGet(), enemies[size_t(GetParam().target)]);
  Literal literal = SearchAndSort(*battle.world, "green", seeker.node().position());
  EXPECT_EQ(Items(seeker.enemies), literal.ordered);
}

INSTANTIATE_TEST_SUITE_P(
    Targeting, TargetOrder,
    ::testing::Values(
        OrderCase{"AWeakMeleeFarAwayBeatsAStrongOneClose",
                  {{Kind::Melee, 3, 2}, {Kind::Melee, 1, 25}},
                  1},
        OrderCase{"MeleeComesBeforeAWeakerRanged", {{Kind::Ranged, 1, 2}, {Kind::Melee, 4, 20}}, 1},
        OrderCase{"RangedOnlyWhenNoMeleeIsLeft",
                  {{Kind::Ranged, 3, 2}, {Kind::Ranged, 2, 20}, {Kind::Ranged, 2, 5}},
                  1},
        OrderCase{"AmongEqualsTheFirstFound",
                  {{Kind::Melee, 2, 30}, {Kind::Melee, 2, 3}, {Kind::Melee, 3, 1}},
                  0},
        // Lives too far apart to be ordered by counting are sorted; ties still go by search order.
        OrderCase{"AmongEqualsTheFirstFoundWhenLivesAreFarApart",
                  {{Kind::Melee, 5000, 30},
                   {Kind::Ranged, 1, 2},
                   {Kind::Melee, 5000, 3},
                   {Kind::Melee, 9000, 1},
                   {Kind::Ranged, 1, 4}},
                  0}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(Targeting, EverySoldierOfATeamSharesOneEnemyListUntilABlowChangesIt) {
  Battle battle;
  CornermanManager& a = battle.Soldier(Side::Blue, Kind::Melee, {-10, 0, 0});
  CornermanManager& b = battle.Soldier(Side::Blue, Kind::Melee, {10, 0, 0});
  CornermanManager& strong = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 40}, 3);
  CornermanManager& weak = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 50}, 2);
  battle.Frames(1);
  EXPECT_TRUE(a.enemies.SharesWith(b.enemies));
  EXPECT_EQ(a.target, weak.gameObject().ref());
  // A blow within the frame re-orders the list for the soldiers that search after it.
  a.target = strong.gameObject().ref();
  a.Hit();
  a.Hit();
  EXPECT_EQ(strong.life, 1);
  b.FindClosestEnemy("green");
  EXPECT_FALSE(a.enemies.SharesWith(b.enemies));
  const SoldierRoster::Team& team = battle.world->GetService<SoldierRoster>().Current("green");
  ASSERT_EQ(team.ordered.size(), 2u);
  EXPECT_EQ(team.ordered[0], strong.gameObject().ref());
}

TEST(Targeting, SoldiersMadeOrRetaggedWithinAFrameAreFoundAtOnce) {
  Battle battle;
  CornermanManager& seeker = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  battle.Soldier(Side::Green, Kind::Melee, {0, 0, 20});
  battle.Frames(1);
  EXPECT_EQ(seeker.FindClosestEnemy("green"), seeker.enemies[0]);
  CornermanManager& fresh = battle.Soldier(Side::Green, Kind::Melee, {0, 0, 5});
  EXPECT_EQ(seeker.FindClosestEnemy("green"), fresh.gameObject().ref());
  EXPECT_EQ(seeker.enemies.size(), 2u);
  fresh.gameObject().SetTag("blue");
  seeker.FindClosestEnemy("green");
  EXPECT_EQ(seeker.enemies.size(), 1u);
  fresh.gameObject().SetTag("green");
  fresh.gameObject().SetActive(false);
  seeker.FindClosestEnemy("green");
  EXPECT_EQ(seeker.enemies.size(), 1u);
}

// The roster keeps each member's soldier from one gathering to the next; whatever way members
// come and go, every entry is still the soldier of the object beside it.
TEST(Targeting, TheRosterKeepsEachMembersOwnSoldierAsMembersComeAndGo) {
  Battle battle;
  std::vector<CornermanManager*> green;
  for (int i = 0; i < 8; ++i)
    green.push_back(&battle.Soldier(Side::Green, Kind::Melee, {float(i), 0, 20}));
  GameObject& stray = battle.world->CreateObject("Stray");
  stray.SetTag("green");
  battle.Frames(1);
  SoldierRoster& roster = battle.world->GetService<SoldierRoster>();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing yet", [] {}},
      {"two die",
       [&] {
         battle.world->Destroy(green[1]->gameObject().ref());
         battle.world->Destroy(green[2]->gameObject().ref());
       }},
      {"one is switched off", [&] { green[4]->gameObject().SetActive(false); }},
      {"one is made",
       [&] {
         green.push_back(&battle.Soldier(Side::Green, Kind::Ranged, {0, 0, 9}));
       }},
      {"the one switched off comes back before it",
       [&] { green[4]->gameObject().SetActive(true); }},
      {"one leaves the team and comes back",
       [&] {
         green[5]->gameObject().SetTag("blue");
         battle.Frames(1);
         roster.Current("green");
         green[5]->gameObject().SetTag("green");
       }},
      {"the stray becomes a soldier as another dies",
       [&] {
         stray.AddComponent<CornermanManager>();
         battle.world->Destroy(green[0]->gameObject().ref());
       }},
      {"every soldier but the last made dies",
       [&] {
         for (size_t i = 0; i + 1 < green.size(); ++i)
           if (i > 2) battle.world->Destroy(green[i]->gameObject().ref());
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    battle.Frames(1);
    const SoldierRoster::Team& team = roster.Current("green");
    const auto* soldiers = roster.SoldiersOf(team.found);
    ASSERT_NE(soldiers, nullptr);
    ASSERT_EQ(soldiers->size(), team.found.size());
    bool all = true;
    for (size_t i = 0; i < team.found.size(); ++i) {
      EXPECT_EQ((*soldiers)[i].TryGet(), SoldierOf(*team.found[i])) << "entry " << i;
      all = all && SoldierOf(*team.found[i]) != nullptr;
    }
    EXPECT_EQ(team.allSoldiers, all);
  }
}

TEST(Targeting, ATaggedObjectThatIsNoSoldierEndsTheStepAfterTheSearch) {
  Battle battle;
  CornermanManager& seeker = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  GameObject& stray = battle.world->CreateObject("Stray");
  stray.SetTag("green");
  stray.node().SetPosition({0, 0, 3});
  battle.Frames(1);
  EXPECT_EQ(seeker.closest, stray.ref());
  EXPECT_EQ(seeker.target, ObjectRef());
  EXPECT_FALSE(seeker.goToBase);
  EXPECT_TRUE(battle.log.Contains("soldier component"));
}

TEST(Targeting, FriendSearchesSkipOtherTeamsAndEveryoneWithTheSoldiersNumber) {
  Battle battle;
  CornermanManager& me = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
  CornermanManager& twin = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 1});
  twin.ID = me.ID;
  CornermanManager& stranger = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 2});
  stranger.fightWhom = FightWhom::Yellow;
  CornermanManager& near = battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 3});
  CornermanManager& far = battle.Soldier(Side::Blue, Kind::Ranged, {0, 0, 9});
  EXPECT_EQ(me.FindClosestFriend("blue", FightWhom::Green), near.gameObject().ref());
  std::vector<ObjectRef> friends{near.gameObject().ref(), far.gameObject().ref()};
  EXPECT_EQ(Items(me.friends), friends);
  NodeRef base = battle.baseObject(Side::Blue).ref();  // at z = -30: the farthest is `far`
  EXPECT_EQ(me.FindFirend("blue", FightWhom::Green, base), far.gameObject().ref());
  EXPECT_EQ(me.friend_, far.gameObject().ref());
  // Nobody qualifies, or everybody stands on the base: the last answer stays.
  EXPECT_EQ(me.FindFirend("blue", FightWhom::Purple, base), far.gameObject().ref());
  EXPECT_TRUE(me.friends.empty());
  near.node().SetPosition(base->node().position());
  far.node().SetPosition(base->node().position());
  EXPECT_EQ(me.FindFirend("blue", FightWhom::Green, base), far.gameObject().ref());
  EXPECT_EQ(me.friends.size(), 2u);
  EXPECT_EQ(me.FindClosestFriend("blue", FightWhom::Purple), ObjectRef());
}

// Before each soldier's frame step: works out what that soldier's own search and sort will
// find, then checks the soldier before it against what was worked out for it.
class Auditor : public Component {
 public:
  Ref<CornermanManager> next;
  Ref<Auditor> previous;
  Literal expected;
  bool checkedOnce = false;
  int checks = 0;

  void OnFrame() override {
    if (Auditor* p = previous.TryGet()) p->Check();
    Prepare();
  }
  void Prepare() {
    CornermanManager* s = next.TryGet();
    if (!s) return;
    std::string_view tag = s->cornerman == Cornerman::Player ? "green" : "blue";
    expected = SearchAndSort(world(), tag, s->node().position());
  }
  void Check() {
    CornermanManager* s = next.TryGet();
    // Only a soldier past its start delay searched in this frame.
    if (!s || s->delay > 0) return;
    ++checks;
    EXPECT_EQ(s->closest, expected.closest) << s->gameObject().name();
    EXPECT_EQ(Items(s->enemies), expected.ordered) << s->gameObject().name();
    // (A ranged soldier's own launcher may have killed its target since.)
    if (!expected.ordered.empty() && !(s->isRanged() && !s->target)) {
      EXPECT_EQ(s->target, expected.ordered[0]);
    }
  }
};
KALE_COMPONENT(Auditor);

// Sends a batch from a castle in the middle of the frame steps now and then.
class MidFrameBatch : public Component {
 public:
  Ref<Kale> castle;
  int frames = 0;
  void OnFrame() override {
    if (++frames % 40 != 20) return;
    castle->firstSoldiers = 0;
    castle->OnFirstSoldiers();
  }
};
KALE_COMPONENT(MidFrameBatch);

TEST(Targeting, ASharedListGivesEverySoldierWhatItsOwnSearchAndSortWouldInABattle) {
  Battle battle;
  Random& random = battle.world->random();
  std::vector<Auditor*> auditors;
  Auditor* previous = nullptr;
  for (int i = 0; i < 80; ++i) {
    GameObject& audit = battle.world->CreateObject("Audit");
    Auditor& a = audit.AddComponent<Auditor>();
    Side side = i % 2 ? Side::Blue : Side::Green;
    Kind kind = i % 7 == 0 ? Kind::Ranged : Kind::Melee;
    // Soldiers stand on a coarse grid, so that many are equally near.
    Vec3 at{float(random.Range(-4, 5)), 0,
            float(random.Range(-4, 5) + (side == Side::Blue ? -3 : 3))};
    CornermanManager& s =
        battle.Soldier(side, kind, at, random.Range(1, 5), random.Range(-10.0f, 10.0f));
    a.next = Ref<CornermanManager>(&s);
    a.previous = Ref<Auditor>(previous);
    auditors.push_back(&a);
    previous = &a;
    if (i == 40)
      battle.world->CreateObject("Batch").AddComponent<MidFrameBatch>().castle =
          Ref<Kale>(&battle.castle(Side::Green));
  }
  GameObject& last = battle.world->CreateObject("LastAudit");
  last.AddComponent<Auditor>().previous = Ref<Auditor>(previous);
  // Blows land, rockets fly, soldiers die and new ones arrive in the middle of frames.
  battle.Frames(240);
  int checks = 0;
  for (Auditor* a : auditors)
    checks += a->checks;
  EXPECT_GT(checks, 1000);
  // The battle did kill soldiers, and the castle's batches did arrive.
  size_t alive =
      battle.world->FindWithTag("blue").size() + battle.world->FindWithTag("green").size();
  EXPECT_LT(alive, 80u + 6 * 5);
  EXPECT_EQ(battle.builder(Side::Green).cornermenID, 6 * 5);
}

}  // namespace
}  // namespace kale
