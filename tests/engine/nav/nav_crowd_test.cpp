// Many agents at once: they give way to each other and still all arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/engine/nav/nav_scene.h"

namespace kale {
namespace {

using test::FlatDistance;
using test::kFrame;
using test::NavScene;

struct Walk {
  Vec3 from, to;
};

struct CrowdCase {
  const char* name;
  std::function<std::vector<Walk>()> walks;
  float closestWhileWalking;  // centres of two walking agents never come nearer
  float reachedWithin;        // how near each ends to its destination
};
void PrintTo(const CrowdCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Walk> HeadOn() {
  return {{{-6, 0, 0}, {6, 0, 0}}, {{6, 0, 0}, {-6, 0, 0}}};
}

// Twelve agents on a circle, each walking to the opposite point, all through the centre.
std::vector<Walk> ThroughTheCentre() {
  std::vector<Walk> walks;
  for (int i = 0; i < 12; ++i) {
    float a = float(i) * 30 * kDegToRad;
    Vec3 p{7 * std::cos(a), 0, 7 * std::sin(a)};
    walks.push_back({p, -p});
  }
  return walks;
}

// Eight agents sent to one spot: they cannot all stand on it, but all must arrive.
std::vector<Walk> OneMeetingPoint() {
  std::vector<Walk> walks;
  for (int i = 0; i < 8; ++i)
    walks.push_back({{float(i) * 1.5f - 5, 0, -8}, {2, 0, 6}});
  return walks;
}

class Crowd : public NavScene, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(Crowd, AgentsKeepApartAndAllArrive) {
  Ground({0, 0, 0}, {30, 1, 30});
  std::vector<NavAgent*> agents;
  std::vector<Walk> walks = GetParam().walks();
  for (const Walk& w : walks) {
    agents.push_back(&Agent(w.from));
    agents.back()->SetDestination(w.to);
  }
  float closest = 1e9f;
  bool allArrived = false;
  for (int frame = 0; frame < 30 * 60 && !allArrived; ++frame) {
    world.Tick(kFrame);
    allArrived = true;
    for (size_t i = 0; i < agents.size(); ++i) {
      allArrived = allArrived && !agents[i]->hasPath();
      for (size_t j = i + 1; j < agents.size(); ++j)
        if (agents[i]->hasPath() && agents[j]->hasPath())
          closest = std::min(closest, FlatDistance(PositionOf(*agents[i]), PositionOf(*agents[j])));
    }
  }
  ASSERT_TRUE(allArrived);
  EXPECT_GE(closest, GetParam().closestWhileWalking);
  for (size_t i = 0; i < agents.size(); ++i) {
    EXPECT_LE(FlatDistance(PositionOf(*agents[i]), walks[i].to), GetParam().reachedWithin) << i;
    EXPECT_EQ(agents[i]->velocity(), Vec3::Zero());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Crowd,
    ::testing::Values(CrowdCase{"HeadOn", HeadOn, 0.8f, 0.01f},
                      CrowdCase{"ThroughTheCentre", ThroughTheCentre, 0.5f, 0.01f},
                      CrowdCase{"OneMeetingPoint", OneMeetingPoint, 0.0f, 0.01f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kale
