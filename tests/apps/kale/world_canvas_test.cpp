// Icons on a world canvas under canvas groups, from the gathered draw list to the painted
// vertices: a faded group paints its image and label faded where the canvas stands, a group at
// alpha 0 paints nothing at all.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_world.h"
#include "engine/window/font_atlas.h"
#include "engine/window/ui_batch.h"
#include "engine/window/ui_painter.h"
#include "engine/world.h"

namespace kale::test {
namespace {

struct IconCase {
  const char* name;
  float alpha;
  uint8_t alphaByte;  // of the icon's vertices; 0 when it paints none
};

TEST(WorldCanvasIcons, AFadedGroupPaintsFadedInPlaceAndAnEmptyOneNothing) {
  std::string error;
  std::unique_ptr<FontAtlas> font = FontAtlas::Load(error);
  ASSERT_TRUE(font) << error;
  const IconCase cases[] = {{"shown", 1, 255}, {"half faded", 0.5f, 128}, {"faded out", 0, 0}};
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.input().SetScreenSize(540, 960);
    // A canvas of 600 x 200 units at 1 cm a unit, standing 3 m up at (2, 3, 4); the icon lies
    // 100 units (1 m) right of its middle, its count label under it.
    GameObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.node().SetPosition({2, 3, 4});
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.renderMode = CanvasMode::World;
    canvas.scale = 0.01f;
    canvasObject.AddComponent<UIRect>().sizeDelta = {600, 200};
    GameObject& icon = world.CreateObject("Icon", &canvasObject);
    auto& rect = icon.AddComponent<UIRect>();
    rect.sizeDelta = {56, 56};
    rect.anchoredPosition = {100, 0};
    icon.AddComponent<Image>().color = Color{0.9f, 0.45f, 0.23f, 1};
    icon.AddComponent<CanvasGroup>().alpha = c.alpha;
    GameObject& label = world.CreateObject("Count", &icon);
    label.AddComponent<UIRect>().sizeDelta = {80, 40};
    auto& text = label.AddComponent<Text>();
    text.text = "+3";
    text.fontSize = 32;
    world.Tick(1.0 / 60);

    const UIDrawList& list = world.GetService<UIWorld>().drawList();
    ASSERT_EQ(list.canvases.size(), 1u);
    ASSERT_EQ(list.elements.size(), 2u);
    UIPainter painter(*font);
    UIBatch image, count;
    image.SetTransform(list.canvases[0].world);
    count.SetTransform(list.canvases[0].world);
    painter.Element(image, list.elements[0], nullptr, {});
    painter.Element(count, list.elements[1], nullptr, {});
    if (c.alphaByte == 0) {
      EXPECT_TRUE(image.empty());
      EXPECT_TRUE(count.empty());
      continue;
    }
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(count.empty());
    Vec3 centre = Vec3::Zero();
    for (const UIVertex& v : image.vertices()) {
      EXPECT_EQ(v.color[3], c.alphaByte);
      centre = centre + Vec3{v.position[0], v.position[1], v.position[2]};
    }
    centre = centre * (1.0f / float(image.vertices().size()));
    EXPECT_NEAR(centre.x, 3, 1e-4f);
    EXPECT_NEAR(centre.y, 3, 1e-4f);
    EXPECT_NEAR(centre.z, 4, 1e-4f);
    // The label's glyphs (white, and the shadow under them) fade with the icon.
    for (const UIVertex& v : count.vertices())
      EXPECT_LE(v.color[3], c.alphaByte);
  }
}

}  // namespace
}  // namespace kale::test
