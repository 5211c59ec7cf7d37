// The unloading both builder kinds share: the back empties from the last group to the first and
// from the last brick of each to the first, one brick a step; bricks already off cost no step,
// and a group goes off once it is bare, before a brick of the next one goes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "builder/builder_steps.h"
#include "engine/world.h"

namespace kale {
namespace {

struct BackCase {
  const char* name;
  std::vector<std::string> groups;  // a letter a brick: 'o' on, '-' already off
  std::string order;                // the bricks taken, one a step, as "group.brick"
};

void PrintTo(const BackCase& c, std::ostream* os) {
  *os << c.name;
}

class Unload : public ::testing::TestWithParam<BackCase> {};

TEST_P(Unload, TakesOneBrickAStepFromTheBackOfTheLoad) {
  World world;
  std::vector<ObjectRef> groups;
  std::vector<GameObject*> bricks;
  for (size_t g = 0; g < GetParam().groups.size(); ++g) {
    GameObject& group = world.CreateObject("group" + std::to_string(g));
    const std::string& layout = GetParam().groups[g];
    for (size_t b = 0; b < layout.size(); ++b) {
      GameObject& brick = world.CreateObject(std::to_string(g) + "." + std::to_string(b), &group);
      brick.SetActive(layout[b] == 'o');
      bricks.push_back(&brick);
    }
    groups.push_back(group.ref());
  }
  auto on = [&] {
    std::vector<bool> states;
    for (const GameObject* brick : bricks)
      states.push_back(brick->activeSelf());
    return states;
  };
  std::string order;
  Unloading back(groups);
  for (int step = 0; step < 100; ++step) {
    std::vector<bool> before = on();
    bool took = back.TakeNextBrick();
    std::vector<bool> after = on();
    if (!took) {
      EXPECT_EQ(before, after);
      break;
    }
    size_t gone = 0, taken = 0;
    for (size_t i = 0; i < bricks.size(); ++i)
      if (before[i] && !after[i]) ++gone, taken = i;
    ASSERT_EQ(gone, 1u) << "after " << order;
    order += (order.empty() ? "" : " ") + bricks[taken]->name();
    // Every group after the one the brick came from is off by now.
    int from = std::stoi(bricks[taken]->name());
    for (size_t g = size_t(from) + 1; g < groups.size(); ++g)
      EXPECT_FALSE(groups[g]->activeSelf()) << groups[g]->name() << " after " << order;
  }
  EXPECT_EQ(order, GetParam().order);
  for (const ObjectRef& group : groups)
    EXPECT_FALSE(group->activeSelf()) << group->name();
}

INSTANTIATE_TEST_SUITE_P(
    Backs, Unload,
    ::testing::Values(BackCase{"OneGroup", {"ooo"}, "0.2 0.1 0.0"},
                      BackCase{"TheLastGroupFirst", {"oo", "oo"}, "1.1 1.0 0.1 0.0"},
                      BackCase{"BricksAlreadyOffArePassedOver", {"o-o", "-o"}, "1.1 0.2 0.0"},
                      BackCase{"ABareGroupCostsNoStep", {"oo", "---", "o"}, "2.0 0.1 0.0"},
                      BackCase{"NothingOn", {"--", "-"}, ""}, BackCase{"NoGroups", {}, ""}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kale
