#include <gtest/gtest.h>

#include "engine/packages/weapon_trail.h"
#include "engine/world.h"

namespace kale::test {
namespace {

TEST(WeaponTrail, InitClearsTheTrailAndActivationSwitchesIt) {
  World world;
  auto& trail = world.CreateObject("Axe").AddComponent<WeaponTrail>();
  trail.active = true;  // as content may leave it
  trail.Init();
  EXPECT_TRUE(trail.isInitialized());
  EXPECT_FALSE(trail.isActive());
  trail.Activate();
  EXPECT_TRUE(trail.isActive());
  trail.Deactivate();
  EXPECT_FALSE(trail.isActive());
  // Clip events reach it by name too.
  EXPECT_TRUE(trail.CallOperation("Activate"));
  EXPECT_TRUE(trail.isActive());
}

}  // namespace
}  // namespace kale::test
