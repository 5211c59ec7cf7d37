// Buttons: presses by position (mouse and touch) and clicks by name both call the button's
// operation on its target, and only a button that can take them.
#include <gtest/gtest.h>

#include <functional>

#include "engine/log.h"
#include "engine/probes.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_world.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace kale {
namespace {

using test::AddButton;
using test::ClickCounter;

// A counter, and a screen canvas on a 1080 x 1920 screen with a 400 x 200 "Play" button in the
// middle (pixels 340..740 across, 860..1060 down).
struct ButtonScene {
  World world;
  ClickCounter& counter = world.CreateObject("Counter").AddComponent<ClickCounter>();
  Canvas& canvas = test::AddScreenCanvas(world, "Canvas");
  Button& play = AddButton(canvas.gameObject(), "Play", {0.5f, 0.5f}, {0, 0}, {400, 200},
                           counter.gameObject(), "Play");

  Button& Add(GameObject& parent, const std::string& name, Vec2 position,
              const std::string& operation) {
    return AddButton(parent, name, {0.5f, 0.5f}, position, {400, 200}, counter.gameObject(),
                     operation);
  }
  void Click(Vec2 p) {
    world.input().MouseButtonDown(p);
    world.input().MouseButtonUp(p);
    world.Tick(1.0 / 60);
  }
};

TEST(Button, APressCallsTheOperationOfTheButtonUnderItWhenItCanTakeIt) {
  struct Case {
    const char* name;
    Vec2 press;
    std::function<void(ButtonScene&)> setup;
    int expected;
    bool touch = false;
  };
  auto none = [](ButtonScene&) {};
  std::vector<Case> cases{
      {"click in the middle", {540, 960}, none, 1},
      {"touch that began", {540, 960}, none, 1, true},
      {"top-left corner belongs to it", {340, 860}, none, 1},
      {"bottom-right edge does not", {740, 1060}, none, 0},
      {"outside", {540, 1200}, none, 0},
      {"object inactive",
       {540, 960},
       [](ButtonScene& s) { s.play.gameObject().SetActive(false); },
       0},
      {"canvas inactive",
       {540, 960},
       [](ButtonScene& s) { s.canvas.gameObject().SetActive(false); },
       0},
      {"button switched off", {540, 960}, [](ButtonScene& s) { s.play.SetEnabled(false); }, 0},
      {"not interactable", {540, 960}, [](ButtonScene& s) { s.play.interactable = false; }, 0},
      {"under a non-interactable group",
       {540, 960},
       [](ButtonScene& s) {
         s.canvas.gameObject().AddComponent<CanvasGroup>().interactable = false;
       },
       0},
      {"canvas switched off", {540, 960}, [](ButtonScene& s) { s.canvas.SetEnabled(false); }, 0},
      {"on a world canvas",
       {540, 960},
       [](ButtonScene& s) { s.canvas.renderMode = CanvasMode::World; },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonScene s;
    c.setup(s);
    if (c.touch) {
      s.world.input().FingerDown(0, c.press);
      s.world.Tick(1.0 / 60);
    } else {
      s.Click(c.press);
    }
    EXPECT_EQ(s.counter.play, c.expected);
  }
}

TEST(Button, ATouchClicksInTheFrameItBeganOnly) {
  ButtonScene s;
  Input& in = s.world.input();
  in.FingerDown(3, {540, 960});
  s.world.Tick(1.0 / 60);
  EXPECT_EQ(s.counter.play, 1);
  s.world.Tick(1.0 / 60);
  in.FingerMove(3, {560, 970});
  s.world.Tick(1.0 / 60);
  in.FingerUp(3, {560, 970});
  s.world.Tick(1.0 / 60);
  EXPECT_EQ(s.counter.play, 1);

  // A click and a touch on the same button in one frame click it once.
  in.FingerDown(4, {540, 960});
  in.MouseButtonDown({600, 1000});
  s.world.Tick(1.0 / 60);
  EXPECT_EQ(s.counter.play, 2);
}

TEST(Button, TheTopmostOfOverlappingButtonsTakesThePress) {
  struct Case {
    const char* name;
    std::function<void(ButtonScene&)> setup;  // adds a "Quit" button over or under "Play"
    int play, quit;
  };
  std::vector<Case> cases{
      {"a later sibling is over an earlier one",
       [](ButtonScene& s) {
         s.Add(s.canvas.gameObject(), "Quit", {50, 0}, "Quit");
       },
       0, 1},
      {"a child is over its parent",
       [](ButtonScene& s) {
         s.Add(s.play.gameObject(), "Quit", {0, 0}, "Quit");
       },
       0, 1},
      {"an earlier sibling is under",
       [](ButtonScene& s) {
         s.Add(s.canvas.gameObject(), "Quit", {0, 0}, "Quit");
         // Re-parenting puts Play after Quit among the canvas's children: hierarchy order
         // decides, not creation order.
         s.play.gameObject().node().SetParent(nullptr);
         s.play.gameObject().node().SetParent(&s.canvas.gameObject());
       },
       1, 0},
      {"a later canvas is over an earlier one",
       [](ButtonScene& s) {
         s.Add(test::AddScreenCanvas(s.world, "Popup").gameObject(), "Quit", {0, 0}, "Quit");
       },
       0, 1},
      {"a higher sort order wins over creation order",
       [](ButtonScene& s) {
         s.canvas.sortOrder = 2;
         Canvas& popup = test::AddScreenCanvas(s.world, "Popup");
         popup.sortOrder = 1;
         s.Add(popup.gameObject(), "Quit", {0, 0}, "Quit");
       },
       1, 0},
      {"a greyed-out button on top takes the press and does nothing",
       [](ButtonScene& s) {
         s.Add(s.canvas.gameObject(), "Quit", {0, 0}, "Quit").interactable = false;
       },
       0, 0},
      {"a switched-off button on top lets the press through",
       [](ButtonScene& s) {
         s.Add(s.canvas.gameObject(), "Quit", {0, 0}, "Quit").SetEnabled(false);
       },
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonScene s;
    c.setup(s);
    s.Click({560, 960});
    EXPECT_EQ(s.counter.play, c.play);
    EXPECT_EQ(s.counter.quit, c.quit);
  }
}

TEST(Button, ButtonsAreHitWhereTheyAreDrawnOnAnyScreenSize) {
  // "Quit" sits 40 units in from the bottom-right corner, 200 x 100; "Play" is 400 x 200 in the
  // middle. Expected pixels worked out by hand for each screen.
  struct Case {
    int width, height;
    float match;
    Vec2 press;
    const char* hits;  // "play", "quit" or "none"
  };
  std::vector<Case> cases{
      {1080, 1920, 0.5f, {1000, 1850}, "quit"},  // corner 840..1040 x 1780..1880
      {1080, 1920, 0.5f, {1045, 1850}, "none"},
      {540, 960, 0.5f, {500, 930}, "quit"},  // half scale: corner 420..520 x 890..940
      {540, 960, 0.5f, {300, 500}, "play"},  // middle 170..370 x 430..530
      {540, 960, 0.5f, {1000, 1850}, "none"},
      // A taller phone matched on width: the same size in pixels, the corner follows the screen.
      {1080, 2340, 0, {1000, 2250}, "quit"},  // corner 840..1040 x 2200..2300
      {1080, 2340, 0, {540, 1100}, "play"},   // middle 340..740 x 1070..1270
      {1080, 2340, 0, {540, 1000}, "none"},
      // Matched on height: 1.21875 pixels a unit, the middle button grows to 296..784 across.
      {1080, 2340, 1, {300, 1170}, "play"},
      {1080, 2340, 1, {1000, 2250}, "quit"},     // corner 787.5..1031.25 x 2169.4..2291.25
      {1440, 2560, 0.5f, {1380, 2500}, "quit"},  // 4/3 scale: corner 1120..1386.7 x 2373..2507
      {1440, 2560, 0.5f, {1390, 2500}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.press.x) + ", " + std::to_string(c.press.y));
    ButtonScene s;
    s.world.input().SetScreenSize(c.width, c.height);
    s.canvas.matchWidthOrHeight = c.match;
    Button& quit = AddButton(s.canvas.gameObject(), "Quit", {1, 1}, {-40, -40}, {200, 100},
                             s.counter.gameObject(), "Quit");
    quit.GetComponent<UIRect>()->pivot = {1, 1};
    s.Click(c.press);
    std::string hit = s.counter.play ? "play" : s.counter.quit ? "quit" : "none";
    EXPECT_EQ(hit, c.hits);
  }
}

TEST(Button, AClickByNameGoesThroughTheRegistryToEveryComponentThatHasTheOperation) {
  ButtonScene s;
  // A second counter on the same target answers too; a component without "Play" is skipped.
  auto& second = s.counter.gameObject().AddComponent<ClickCounter>();
  EXPECT_TRUE(Call(s.world, "#Play/Button.Click").ok);
  EXPECT_EQ(s.counter.play, 1);
  EXPECT_EQ(second.play, 1);

  s.play.interactable = false;
  EXPECT_TRUE(Call(s.world, "#Play/Button.Click").ok);
  s.play.interactable = true;
  s.play.gameObject().SetActive(false);
  EXPECT_TRUE(Call(s.world, "#Play/Button.Click").ok);
  EXPECT_EQ(s.counter.play, 1);
}

TEST(Button, AButtonWithoutAReceiverSaysSoAndTheFrameGoesOn) {
  ButtonScene s;
  LogCapture log;
  s.play.operation = "Launch";
  s.Click({540, 960});
  EXPECT_EQ(log.Count("\"Counter\" has no operation \"Launch\""), 1);

  s.play.target = ObjectRef();
  s.Click({540, 960});
  s.Click({540, 960});
  EXPECT_EQ(log.Count("missing reference"), 1);  // once per place
  EXPECT_EQ(s.counter.play, 0);
}

}  // namespace
}  // namespace kale
