// The soldiers' roster orders its team again after a blow without allocating, however far apart
// the lives are (past the span it orders by counting, it sorts in place).
#include <gtest/gtest.h>

#include <vector>

#include "apps/sim/alloc_count.h"
#include "combat/soldier_roster.h"
#include "tests/combat/battle_scene.h"

namespace kale {
namespace {

using battle::Battle;
using battle::Kind;
using battle::Side;

TEST(RosterAllocations, OrderingAfterABlowAllocatesNothingHoweverFarApartTheLives) {
  ASSERT_TRUE(AllocationCount::counting()) << "this test needs the counting operator new";
  struct Case {
    const char* what;
    std::vector<int> lives;
  };
  const Case cases[] = {
      {"lives close together, then one far off", {3, 1, 2, 3}},
      {"lives far apart", {1, 5000, 2, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle battle;
    battle.Soldier(Side::Blue, Kind::Melee, {0, 0, 0});
    std::vector<CornermanManager*> enemies;
    float distance = 20;
    for (int life : c.lives)
      enemies.push_back(&battle.Soldier(Side::Green, Kind::Melee, {0, 0, distance += 5}, life));
    battle.Frames(1);
    SoldierRoster& roster = battle.world->GetService<SoldierRoster>();
    roster.Current("green");
    uint32_t before = AllocationCount::total();
    // Blows from the strongest down: each changes the order.
    for (int blow = 0; blow < 3; ++blow) {
      CornermanManager& struck = *enemies[size_t(blow) % enemies.size()];
      struck.life = struck.life > 1 ? struck.life - 1 : 7000;
      roster.Changed(struck.gameObject());
      const SoldierRoster::Team& team = roster.Current("green");
      ASSERT_EQ(team.ordered.size(), enemies.size());
    }
    EXPECT_EQ(uint32_t(AllocationCount::total() - before), 0u);
    const SoldierRoster::Team& team = roster.Current("green");
    for (size_t i = 1; i < team.ordered.size(); ++i)
      EXPECT_LE(SoldierOf(*team.ordered[i - 1])->life, SoldierOf(*team.ordered[i])->life);
  }
}

}  // namespace
}  // namespace kale
