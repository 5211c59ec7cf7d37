// The hex grid: a honeycomb of hexagon copies around the world origin, named by column and row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "scenery/grid.h"

namespace kale {
namespace {

// A grid on the shipped hexagon, with `fields` added to its component and its node at `at`.
struct GridScene {
  explicit GridScene(const std::string& fields = "", const std::string& at = "[0, 0, 0]") {
    std::string text = R"({"objects": [{"name": "Board", "position": )" + at +
                       R"(, "rotation": [0, 40, 0], "components": [{"type": "Grid",
                          "hexPrefab": "prefabs/hexagon")" +
                       fields + "}]}]}";
    auto loaded = world.content().LoadText(text, "grid.json");
    if (!loaded.value) ADD_FAILURE() << loaded.error;
    board = world.Copy(loaded.value).TryGet();
    grid = board->GetComponent<Grid>();
  }
  // Hexagon (x, y); fails the test when there is none.
  Vec3 At(int x, int y) {
    std::string name = "Hexagon" + std::to_string(x) + "|" + std::to_string(y);
    for (GameObject* child : board->node().children())
      if (child->name() == name) return child->node().position();
    ADD_FAILURE() << "no " << name;
    return {};
  }
  int count() const { return board->node().childCount(); }

  LogCapture quiet;
  World world;
  GameObject* board = nullptr;
  Grid* grid = nullptr;
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Grid, TheDefaultElevenByElevenIsCentredOnTheOriginAtItsFirstFrame) {
  GridScene g;
  EXPECT_EQ(g.count(), 0);  // built in the first frame, not on creation
  g.world.Tick(1.0 / 60);
  ASSERT_EQ(g.count(), 121);
  ExpectNear(g.At(0, 0), {-9.526f, 0, 7.5f});
  ExpectNear(g.At(1, 0), {-7.794f, 0, 7.5f});
  ExpectNear(g.At(0, 1), {-8.66f, 0, 6});  // odd rows sit half a width to the right
  ExpectNear(g.At(10, 10), {7.794f, 0, -7.5f});
  ExpectNear(g.At(5, 5), {0, 0, 0});
  ExpectNear(g.grid->startPos, {-9.526f, 0, 7.5f});
  // Named column by column within each row, each a copy of the hexagon.
  EXPECT_EQ(g.board->node().GetChild(0)->name(), "Hexagon0|0");
  EXPECT_EQ(g.board->node().GetChild(1)->name(), "Hexagon1|0");
  EXPECT_EQ(g.board->node().GetChild(11)->name(), "Hexagon0|1");
  EXPECT_EQ(g.board->node().GetChild(120)->name(), "Hexagon10|10");
  EXPECT_NE(g.board->node().GetChild(37)->GetComponentInChildren<MeshRenderer>(), nullptr);
}

TEST(Grid, NeighboursTouchWithoutAGapAndSpreadByTheGap) {
  for (float gap : {0.0f, 0.1f, 0.5f}) {
    SCOPED_TRACE(gap);
    GridScene g(R"(, "gridWidth": 4, "gridHeight": 4, "gap": )" + std::to_string(gap));
    g.world.Tick(1.0 / 60);
    float scale = 1 + gap;
    // Across a flat side the hexagons of a row are √3 apart; rows are 1.5 apart.
    EXPECT_NEAR(Distance(g.At(0, 2), g.At(1, 2)), 1.732f * scale, 1e-4);
    EXPECT_NEAR(g.At(0, 2).z - g.At(0, 3).z, 1.5f * scale, 1e-4);
    // A hexagon of an odd row touches both hexagons above it.
    EXPECT_NEAR(Distance(g.At(1, 1), g.At(1, 0)), 1.732f * scale, 1e-4);
    EXPECT_NEAR(Distance(g.At(1, 1), g.At(2, 0)), 1.732f * scale, 1e-4);
    EXPECT_NEAR(g.grid->hexWidth, 1.732f * scale, 1e-5);
    EXPECT_NEAR(g.grid->hexHeight, 2 * scale, 1e-5);
  }
}

TEST(Grid, TheStartRowShiftsHalfAWidthOnlyWhenHalfTheHeightIsOdd) {
  struct Case {
    int width, height;
    Vec3 first;
  };
  const Case cases[] = {
      {11, 11, {-9.526f, 0, 7.5f}},  // 5 rows above the middle: shifted
      {11, 9, {-8.66f, 0, 6}},       // 4: not shifted
      {11, 12, {-8.66f, 0, 9}},      // 6: not shifted
      {4, 6, {-4.33f, 0, 4.5f}},     // 3: shifted
      {1, 1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    GridScene g(R"(, "gridWidth": )" + std::to_string(c.width) + R"(, "gridHeight": )" +
                std::to_string(c.height));
    g.world.Tick(1.0 / 60);
    EXPECT_EQ(g.count(), c.width * c.height);
    ExpectNear(g.At(0, 0), c.first);
  }
}

TEST(Grid, AZeroOrNegativeSizeMakesNothing) {
  for (auto [w, h] : {std::pair{0, 11}, {11, 0}, {-3, 4}, {4, -3}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    GridScene g(R"(, "gridWidth": )" + std::to_string(w) + R"(, "gridHeight": )" +
                std::to_string(h));
    g.world.Tick(1.0 / 60);
    EXPECT_EQ(g.count(), 0);
    EXPECT_EQ(g.world.objects().size(), 1u);
  }
}

TEST(Grid, ThePlacesAreWorldPlacesWhereverTheGridStands) {
  GridScene g("", "[30, 4, -12]");
  g.world.Tick(1.0 / 60);
  ExpectNear(g.At(0, 0), {-9.526f, 0, 7.5f});
  ExpectNear(g.At(5, 5), {0, 0, 0});
  ExpectNear(g.At(10, 10), {7.794f, 0, -7.5f});
  // They stay there as children: a moved grid carries them along from now on.
  g.board->node().SetPosition({31, 4, -12});
  ExpectNear(g.At(5, 5), {1, 0, 0});
}

TEST(Grid, CreateAgainLaysASecondWiderSetBesideTheFirst) {
  GridScene g(R"(, "gridWidth": 3, "gridHeight": 3, "gap": 0.1)");
  g.world.Tick(1.0 / 60);
  ASSERT_EQ(g.count(), 9);
  Vec3 firstCorner = g.board->node().GetChild(0)->node().position();
  ASSERT_TRUE(g.grid->CallOperation("Create"));
  ASSERT_EQ(g.count(), 18);
  EXPECT_NEAR(g.grid->hexWidth, 1.732f * 1.1f * 1.1f, 1e-5);
  EXPECT_NEAR(g.grid->hexHeight, 2 * 1.1f * 1.1f, 1e-5);
  // The first set stays; the second repeats its names with the wider spacing.
  ExpectNear(g.board->node().GetChild(0)->node().position(), firstCorner);
  GameObject& again = *g.board->node().GetChild(9);
  EXPECT_EQ(again.name(), "Hexagon0|0");
  float w = 1.732f * 1.21f;
  ExpectNear(again.node().position(), {-0.5f * w - w, 0, 2 * 1.21f * 0.75f});
  ExpectNear(g.board->node().GetChild(17)->node().position(), {0.5f * w, 0, -2 * 1.21f * 0.75f});
}

}  // namespace
}  // namespace kale
