// Immediate-mode labels: what the screen UI steps of one frame drew, and only that.
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/ui/screen_ui.h"
#include "engine/world.h"

namespace kale {
namespace {

// Draws `text` along the top of the screen in every screen UI step while `show` is set; tries
// to draw "too early" in its frame step, which is not a screen UI step.
class Readout : public Component {
 public:
  std::string text;
  bool show = true;

  void OnFrame() override { world().GetService<ScreenUI>().Label({0, 0, 10, 10}, "too early"); }
  void OnScreenUI() override {
    if (!show) return;
    auto& ui = world().GetService<ScreenUI>();
    int size = ui.screenHeight() * 2 / 100;
    LabelStyle style{size, Color::White(), TextAlignment::LowerLeft};
    ui.Label({0, 0, float(ui.screenWidth()), float(size)}, text, style);
  }
};
KALE_COMPONENT(Readout).field("text", &Readout::text).field("show", &Readout::show);

TEST(ScreenUI, LabelsAreThoseOfTheLastScreenUIPassInCallOrder) {
  World world;
  world.input().SetScreenSize(1920, 1080);
  auto& first = world.CreateObject("First").AddComponent<Readout>();
  first.text = "16.7 ms (60 fps)";
  auto& second = world.CreateObject("Second").AddComponent<Readout>();
  second.text = "second";
  auto labels = [&] { return world.GetService<ScreenUI>().labels(); };

  world.Tick(1.0 / 60);
  ASSERT_EQ(labels().size(), 2u);
  EXPECT_EQ(labels()[0].text, "16.7 ms (60 fps)");
  EXPECT_EQ(labels()[0].rect, (ScreenRect{0, 0, 1920, 21}));
  EXPECT_EQ(labels()[0].style.fontSize, 21);
  EXPECT_EQ(labels()[0].style.alignment, TextAlignment::LowerLeft);
  EXPECT_EQ(labels()[1].text, "second");

  // A label lasts one frame: one not drawn again is gone from the next list.
  first.show = false;
  world.Tick(1.0 / 60);
  ASSERT_EQ(labels().size(), 1u);
  EXPECT_EQ(labels()[0].text, "second");

  second.gameObject().SetActive(false);
  world.Tick(1.0 / 60);
  EXPECT_TRUE(labels().empty());
}

}  // namespace
}  // namespace kale
