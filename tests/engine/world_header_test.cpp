// world.h is included by nearly every file of the game; it must not bring the JSON library with
// it (only the loader and the registry's field traits read JSON).
#include "engine/world.h"

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "engine/world.h pulls in nlohmann/json.hpp"
#endif

#include <gtest/gtest.h>

namespace kale {
namespace {

// The check above is made when this file compiles; here the world it declares is whole.
TEST(WorldHeader, DeclaresAWholeWorldWithoutTheJsonLibrary) {
  World world;
  EXPECT_EQ(world.objectsCreated(), 0u);
}

}  // namespace
}  // namespace kale
