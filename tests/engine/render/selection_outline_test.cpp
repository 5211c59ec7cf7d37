// The outline that marks the inspector's selection in the 3D view.
#include "engine/render/selection_outline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "tests/engine/render/render_test_support.h"

namespace kale {
namespace {

using test::ExpectNear;

// A camera at the origin looking along +z, 90 degrees of view, on a 200 x 200 screen: a point
// (x, y, z) in front of it lands at (100 + 100 x / z, 100 - 100 y / z).
CameraView StraightAhead() {
  CameraView c;
  c.present = true;
  c.view = Matrix4::View({0, 0, 0}, Quat::Identity());
  // With 90 degrees of view and an aspect of 1, half the view is as wide as the distance. That
  // half covers 100 of the 200 pixels, which gives the factor 100 in the formula above.
  c.projection = Matrix4::Perspective(90, 1, 0.3f, 100);
  return c;
}

class SelectionOutlineTest : public ::testing::Test {
 protected:
  // The mesh stays at its default, and `size` is the full extent of the box: height 2 centred at y
  // = 1 reaches from 0 to 2.
  GameObject& Box(const std::string& name, const Vec3& at, const Vec3& size,
                  GameObject* parent = nullptr) {
    GameObject& o = world.CreateObject(name, parent);
    o.node().SetPosition(at);
    o.node().SetLocalScale(size);
    o.AddComponent<MeshRenderer>();
    return o;
  }
  // Built without a content root, since no test here names a material.
  World world;
};

TEST_F(SelectionOutlineTest, TheBoxTakesInEveryShownMeshBelowTheObject) {
  GameObject& root = world.CreateObject("Builder");
  Box("Body", {0, 1, 0}, {1, 2, 1}, &root);
  Box("Axe", {2, 0.5f, 0}, {1, 1, 1}, &root);
  // This box and the next lie far outside the other two, so counting either by mistake would
  // visibly widen the bounds.
  Box("Hidden", {-9, 0, 0}, {1, 1, 1}, &root).GetComponent<MeshRenderer>()->SetEnabled(false);
  Box("Inactive", {0, 9, 0}, {1, 1, 1}, &root).SetActive(false);
  Vec3 min, max;
  ASSERT_TRUE(MeshBounds(root, min, max));
  // Body covers x from -0.5 to 0.5 and y from 0 to 2; Axe covers x from 1.5 to 2.5 and y from 0 to
  // 1. The union is what is expected here.
  ExpectNear(min, {-0.5f, 0, -0.5f});
  ExpectNear(max, {2.5f, 2, 0.5f});
  // With no mesh below the object there are no bounds to give, and the result says so.
  EXPECT_FALSE(MeshBounds(world.CreateObject("Empty"), min, max));
}

TEST_F(SelectionOutlineTest, TwelveEdgesOfTheBoxAsTheCameraSeesIt) {
  GameObject& o = Box("Crate", {0, 0, 10}, {2, 2, 2});
  std::vector<OutlineSegment> edges = SelectionOutline(o, StraightAhead(), 200, 200);
  ASSERT_EQ(edges.size(), 12u);
  // Starting values lie beyond the screen on the opposite side, so the first point replaces them.
  // Screen y grows downwards, which makes the top the smallest y.
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const OutlineSegment& e : edges)
    for (Vec2 p : {e.a, e.b}) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  // The near face (z = 9) is the widest: 100 +- 100 / 9.
  EXPECT_NEAR(left, 100 - 100.0f / 9, 1e-3f);
  EXPECT_NEAR(right, 100 + 100.0f / 9, 1e-3f);
  EXPECT_NEAR(top, 100 - 100.0f / 9, 1e-3f);
  EXPECT_NEAR(bottom, 100 + 100.0f / 9, 1e-3f);
}

TEST_F(SelectionOutlineTest, NothingIsDrawnBehindTheCameraOrWithoutOne) {
  // The box spans z from -5.5 to -4.5, wholly behind the camera.
  GameObject& behind = Box("Behind", {0, 0, -5}, {1, 1, 1});
  EXPECT_TRUE(SelectionOutline(behind, StraightAhead(), 200, 200).empty());
  GameObject& ahead = Box("Ahead", {0, 0, 5}, {1, 1, 1});
  // This box would be in view; the outline is empty because a default CameraView is not present.
  EXPECT_TRUE(SelectionOutline(ahead, CameraView{}, 200, 200).empty());
}

TEST_F(SelectionOutlineTest, AnObjectWithoutMeshesGetsAHalfMetreBoxAtItsPosition) {
  GameObject& manager = world.CreateObject("GameManager");
  manager.node().SetPosition({0, 0, 5});
  std::vector<OutlineSegment> edges = SelectionOutline(manager, StraightAhead(), 200, 200);
  ASSERT_EQ(edges.size(), 12u);
  float left = 1e9f;
  for (const OutlineSegment& e : edges)
    left = std::min({left, e.a.x, e.b.x});
  // The box is 0.5 wide, so its near face is at z = 5 - 0.25 = 4.75 and its left edge at 100 - 25
  // / 4.75, about 94.7.
  EXPECT_NEAR(left, 100 - 100 * 0.25f / 4.75f, 1e-3f);
}

}  // namespace
}  // namespace kale
