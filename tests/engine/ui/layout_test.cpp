// Layout: anchors, pivots, sizes and scales place UI objects in their parents' rects.
#include <gtest/gtest.h>

#include "engine/ui/ui_world.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace kale {
namespace {

TEST(UIRect, AnchorsPivotAndSizePlaceARectInItsParent) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    ScreenRect expected;
  };
  // The parent is 1000 x 500 at (100, 50).
  std::vector<Case> cases{
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {550, 275, 100, 50}},
      {"top-left corner, moved in",
       {0, 0},
       {0, 0},
       {0, 0},
       {10, 20},
       {100, 50},
       {110, 70, 100, 50}},
      {"bottom-right corner, moved in",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -20},
       {100, 50},
       {990, 480, 100, 50}},
      {"centred anchor, top-left pivot",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {0, 0},
       {100, 50},
       {600, 300, 100, 50}},
      {"stretched with a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {110, 70, 980, 460}},
      {"a bar along the top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 80}, {100, 50, 1000, 80}},
      {"stretched and moved", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {0, 0}, {105, 55, 1000, 500}},
  };
  World world;
  auto& rect = world.CreateObject("Box").AddComponent<UIRect>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rect.anchorMin = c.anchorMin;
    rect.anchorMax = c.anchorMax;
    rect.pivot = c.pivot;
    rect.anchoredPosition = c.position;
    rect.sizeDelta = c.size;
    ScreenRect r = rect.Place({100, 50, 1000, 500});
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.width, c.expected.width);
    EXPECT_FLOAT_EQ(r.height, c.expected.height);
  }
}

TEST(UIRect, ANodesScaleScalesItsTreeAboutItsPivot) {
  World world;
  Canvas& canvas = test::AddScreenCanvas(world, "Canvas");
  // A 400 x 400 panel in the middle of the screen at half scale: 440..640 x 860..1060.
  GameObject& panel =
      test::AddUIObject(canvas.gameObject(), "Panel", {0.5f, 0.5f}, {0, 0}, {400, 400});
  panel.node().SetLocalScale({0.5f, 0.5f, 1});
  // A child in the panel's top-left corner shrinks with it towards the panel's pivot.
  GameObject& icon = test::AddUIObject(panel, "Icon", {0, 0}, {0, 0}, {100, 100});
  icon.GetComponent<UIRect>()->pivot = {0, 0};
  // A child without a rect of its own spans its parent.
  GameObject& fill = world.CreateObject("Fill", &panel);

  UIWorld& ui = world.GetService<UIWorld>();
  EXPECT_EQ(ui.Locate(panel)->rect, (ScreenRect{440, 860, 200, 200}));
  EXPECT_EQ(ui.Locate(icon)->rect, (ScreenRect{440, 860, 50, 50}));
  EXPECT_EQ(ui.Locate(fill)->rect, (ScreenRect{440, 860, 200, 200}));
  EXPECT_FALSE(ui.Locate(world.CreateObject("Off canvas")).has_value());
}

}  // namespace
}  // namespace kale
