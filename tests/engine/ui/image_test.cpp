// Images, canvas groups and texts: fill amounts and alphas stay in 0..1, and the draw list
// carries what the window needs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/probes.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_world.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace kale {
namespace {

// Each case writes the same bar by another route: assignment, compound operators, the setter and
// the runner's text assignment. The limits therefore have to hold in the field itself and not just
// in one setter.
TEST(Image, FillAmountStaysBetweenZeroAndOneHoweverItIsWritten) {
  World world;
  auto& bar = world.CreateObject("Bar").AddComponent<Image>();
  struct Case {
    const char* name;
    std::function<void()> write;
    float expected;
  };
  std::vector<Case> cases{
      {"assigned in range", [&] { bar.fillAmount = 0.25f; }, 0.25f},
      {"assigned above one", [&] { bar.fillAmount = 1.5f; }, 1},
      {"life below zero over the base life", [&] { bar.fillAmount = -2.0f / 60.0f; }, 0},
      {"not a number", [&] { bar.fillAmount = std::nanf(""); }, 0},
      {"lowered past zero",
       [&] {
         // 0.05 - 0.1 gives -0.05, which must be stored as 0.
         bar.fillAmount = 0.05f;
         bar.fillAmount -= 0.1f;
       },
       0},
      {"raised past one",
       [&] {
         // 0.95 + 0.1 gives 1.05, which must be stored as 1.
         bar.fillAmount = 0.95f;
         bar.fillAmount += 0.1f;
       },
       1},
      {"SetFillAmount", [&] { bar.SetFillAmount(7); }, 1},
      {"set by the runner", [&] { Assign(world, "#Bar/Image.fillAmount", "-3"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a value that no case expects, so a write that did nothing would fail.
    bar.fillAmount = 0.5f;
    c.write();
    // An exact comparison works here because 0, 0.25 and 1 have exact float values.
    EXPECT_EQ(float(bar.fillAmount), c.expected);
  }

  // Content is clamped as it is read, and the probe prints what the bar holds.
  auto loaded = world.content().LoadText(
      R"({"objects": [{"name": "Life", "components": [{"type": "Image", "fillAmount": 3},)"
      R"( {"type": "CanvasGroup", "alpha": -1}]}]})",
      "ui.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  world.Copy(loaded.value);
  EXPECT_EQ(Evaluate(world, "#Life/Image.fillAmount").text, "1");
  EXPECT_EQ(Evaluate(world, "#Life/CanvasGroup.alpha").text, "0");
}

// Builds two nested groups to tell apart an element under both from one under the outer group
// only.
TEST(UIDrawList, CarriesEveryShownElementBackToFrontWithGroupAlphasMultiplied) {
  World world;
  Canvas& canvas = test::AddScreenCanvas(world, "Canvas");
  // Anchored to the middle of the top edge and moved down by 100, half its height, so it touches
  // the top of the screen.
  GameObject& hud = test::AddUIObject(canvas.gameObject(), "Hud", {0.5f, 0}, {0, 100}, {600, 200});
  hud.AddComponent<CanvasGroup>().alpha = 0.5f;
  GameObject& lifeBar = test::AddUIObject(hud, "Life", {0.5f, 0.5f}, {0, 0}, {500, 40});
  lifeBar.AddComponent<CanvasGroup>().alpha = 0.5f;
  auto& fill = lifeBar.AddComponent<Image>();
  fill.color = {1, 0, 0, 0.8f};
  fill.fillAmount = 0.3f;
  auto& count = test::AddUIObject(hud, "Count", {0, 0}, {0, 0}, {100, 50}).AddComponent<Text>();
  count.text = "12";
  count.color = {1, 1, 1, 0.5f};
  count.outlineWidth = 4;
  count.outlineColor = {0, 0, 0.2f, 0.8f};
  test::AddUIObject(hud, "Hidden", {0, 0}, {0, 0}, {100, 50}).AddComponent<Image>();
  // Inactive, so its image must not become a fourth element.
  world.FindByName("Hidden")->SetActive(false);
  auto& input = test::AddUIObject(canvas.gameObject(), "Level", {0, 0}, {0, 0}, {10, 10})
                    .AddComponent<InputField>();
  // No text is entered, so the list should carry the placeholder and flag it as one.
  input.placeholder = "level";

  // The draw list is read after a frame has run on the finished scene.
  world.Tick(1.0 / 60);
  const UIDrawList& list = world.GetService<UIWorld>().drawList();
  ASSERT_EQ(list.canvases.size(), 1u);
  EXPECT_TRUE(list.canvases[0].screenSpace);
  // The bar, the count and the input field. The hud has a rect and a group but nothing to draw, so
  // it adds no element.
  ASSERT_EQ(list.elements.size(), 3u);

  const UIElement& bar = list.elements[0];
  EXPECT_EQ(bar.kind, UIElement::Kind::Image);
  // The image's own alpha times both groups above it: 0.8 * 0.5 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(bar.color.a, 0.8f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(bar.fillAmount, 0.3f);
  EXPECT_EQ(bar.rect, (ScreenRect{290, 80, 500, 40}));  // hud is 240..840 x 0..200

  const UIElement& label = list.elements[1];
  EXPECT_EQ(label.kind, UIElement::Kind::Text);
  EXPECT_EQ(label.text, "12");
  // Only the hud's group lies above the count, as the life bar's group belongs to a sibling: 0.5 *
  // 0.5 = 0.25.
  EXPECT_FLOAT_EQ(label.color.a, 0.5f * 0.5f);
  // The outline scales with the canvas as the font does, and fades with its text and the groups.
  EXPECT_FLOAT_EQ(label.outlineWidth / label.fontSize, 4.0f / float(count.fontSize));
  // Outline alpha 0.8, text alpha 0.5 and hud alpha 0.5 multiply to 0.2.
  EXPECT_FLOAT_EQ(label.outlineColor.a, 0.8f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(list.elements[0].outlineWidth, 0) << "images have none";

  const UIElement& field = list.elements[2];
  EXPECT_EQ(field.kind, UIElement::Kind::InputField);
  EXPECT_EQ(field.text, "level");
  EXPECT_TRUE(field.placeholder);
}

}  // namespace
}  // namespace kale
