// Input is latched per frame: every query in a frame sees the same touches, clicks and keys; the
// first pointer down is the floating joystick, whoever feeds it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "engine/floating_joystick.h"
#include "engine/input.h"

namespace kale {
namespace {

TEST(Input, TouchPhasesFollowTheFramesAfterLatching) {
  Input in;
  in.FingerDown(0, {10, 20});
  EXPECT_EQ(in.touchCount(), 0);  // nothing until the frame latches it
  in.Latch();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(int(in.GetTouch(0).phase), 0);
  in.Latch();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  in.FingerMove(0, {15, 20});
  in.Latch();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  in.FingerUp(0, {15, 20});
  in.Latch();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  in.Latch();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, ATapBetweenTwoFramesIsSeenAsBeganThenEnded) {
  Input in;
  in.FingerDown(0, {1, 1});
  in.FingerUp(0, {1, 1});
  in.Latch();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  in.Latch();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  in.Latch();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, ClicksAndKeysLastExactlyOneFrame) {
  Input in;
  in.MouseButtonDown({5, 5});
  in.MouseButtonUp({5, 5});
  in.KeyDown("space");
  in.Latch();
  EXPECT_TRUE(in.GetMouseButtonDown());
  EXPECT_TRUE(in.GetKeyDown("space"));
  EXPECT_FALSE(in.GetKeyDown("escape"));
  in.Latch();
  EXPECT_FALSE(in.GetMouseButtonDown());
  EXPECT_FALSE(in.GetKeyDown("space"));
}

TEST(Input, JoystickIsHeldAndClamped) {
  Input in;
  in.SetJoystick({2, -0.5f});
  in.Latch();
  in.Latch();
  EXPECT_EQ(in.joystick(), (Vec2{1, -0.5f}));
}

}  // namespace
}  // namespace kale

namespace kale {
namespace {

TEST(Input, RepeatedTapsWithOneFingerNeverPileUp) {
  Input in;
  for (int i = 0; i < 100; ++i) {
    in.FingerDown(0, {1, 1});
    in.Latch();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    in.FingerUp(0, {1, 1});
    in.Latch();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  }
  in.Latch();
  EXPECT_EQ(in.touchCount(), 0);
}

}  // namespace
}  // namespace kale

namespace kale {
namespace {

struct StickCase {
  int screenWidth;
  Vec2 drag;  // pixels from where the finger went down, y down
  Vec2 stick;
};

TEST(FloatingJoystick, DragFromWhereTheFingerWentDownSteersTheStick) {
  const StickCase cases[] = {
      {1080, {120, 0}, {1, 0}},           // 120 px is full deflection at 1080 wide
      {1080, {0, -60}, {0, 0.5f}},        // up the screen is stick up
      {1080, {0, 30}, {0, -0.25f}},       // down the screen is stick down
      {1080, {360, 480}, {0.6f, -0.8f}},  // beyond full deflection: the direction, at length 1
      {540, {60, 0}, {1, 0}},             // the same feel on a smaller screen
      {540, {-15, 0}, {-0.25f, 0}},
  };
  for (const StickCase& c : cases) {
    FloatingJoystick stick;
    Vec2 down{300, 500};
    stick.Press(7, down);
    stick.Drag(7, {down.x + c.drag.x, down.y + c.drag.y});
    Vec2 d = stick.Direction(c.screenWidth);
    EXPECT_NEAR(d.x, c.stick.x, 1e-5f) << c.screenWidth << " " << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(d.y, c.stick.y, 1e-5f) << c.screenWidth << " " << c.drag.x << "," << c.drag.y;
    // The knob stays within the ring.
    Vec2 k = stick.Knob(c.screenWidth);
    float r = std::hypot(k.x - down.x, k.y - down.y);
    EXPECT_LE(r, FloatingJoystick::FullDeflection(c.screenWidth) + 1e-3f);
  }
}

TEST(FloatingJoystick, OnlyTheFirstPointerSteersUntilItComesUp) {
  FloatingJoystick stick;
  stick.Press(1, {100, 100});
  stick.Press(2, {500, 500});  // a second finger does not move the centre
  stick.Drag(2, {900, 100});
  EXPECT_EQ(stick.origin(), (Vec2{100, 100}));
  EXPECT_EQ(stick.Direction(1080), (Vec2{0, 0}));
  stick.Release(2);
  EXPECT_TRUE(stick.held());
  stick.Drag(1, {160, 100});
  EXPECT_NEAR(stick.Direction(1080).x, 0.5f, 1e-6f);
  stick.Release(1);
  EXPECT_FALSE(stick.held());
  EXPECT_EQ(stick.Direction(1080), (Vec2{0, 0}));
  // The next press starts a new stick where it lands.
  stick.Press(3, {400, 400});
  EXPECT_EQ(stick.origin(), (Vec2{400, 400}));
}

// One drag, fed as a finger or as the mouse: both steer the joystick alike, through Input.
struct Pointer {
  const char* name;
  std::function<void(Input&, Vec2)> down, move, up;
};

void PrintTo(const Pointer& p, std::ostream* os) {
  *os << p.name;
}

class InputStick : public ::testing::TestWithParam<Pointer> {};

TEST_P(InputStick, TheFirstPointerDownSteersTheJoystickUntilItComesUp) {
  const Pointer& p = GetParam();
  Input in;
  in.SetScreenSize(1080, 1920);
  p.down(in, {540, 1200});
  in.Latch();
  EXPECT_TRUE(in.stick().held());
  EXPECT_EQ(in.stick().origin(), (Vec2{540, 1200}));
  EXPECT_EQ(in.joystick(), (Vec2{0, 0}));
  p.move(in, {540, 1140});  // 60 px up the screen: half deflection, stick up
  in.Latch();
  EXPECT_NEAR(in.joystick().x, 0, 1e-6f);
  EXPECT_NEAR(in.joystick().y, 0.5f, 1e-6f);
  // A second finger neither moves the centre nor steers.
  in.FingerDown(9, {100, 100});
  in.FingerMove(9, {900, 1900});
  in.FingerUp(9, {900, 1900});
  in.Latch();
  EXPECT_NEAR(in.joystick().y, 0.5f, 1e-6f);
  EXPECT_EQ(in.stick().origin(), (Vec2{540, 1200}));
  p.move(in, {780, 1200});  // twice full deflection to the right: full right
  in.Latch();
  EXPECT_NEAR(in.joystick().x, 1, 1e-6f);
  EXPECT_NEAR(in.joystick().y, 0, 1e-6f);
  p.up(in, {780, 1200});
  in.Latch();
  EXPECT_FALSE(in.stick().held());
  EXPECT_EQ(in.joystick(), (Vec2{0, 0}));
}

TEST_P(InputStick, TheLastOfTheStickAndSetJoystickHolds) {
  const Pointer& p = GetParam();
  Input in;
  in.SetScreenSize(540, 960);
  in.SetJoystick({0, 1});  // the bot, or a script's joystick line
  p.down(in, {200, 200});  // a press takes it over, centred
  in.Latch();
  EXPECT_EQ(in.joystick(), (Vec2{0, 0}));
  p.move(in, {230, 200});  // 30 px of 60: half right
  in.Latch();
  EXPECT_NEAR(in.joystick().x, 0.5f, 1e-6f);
  in.SetJoystick({-1, 0});
  in.Latch();
  EXPECT_EQ(in.joystick(), (Vec2{-1, 0}));
  p.up(in, {230, 200});  // letting go centres it
  in.Latch();
  EXPECT_EQ(in.joystick(), (Vec2{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Pointers, InputStick,
    ::testing::Values(Pointer{"Finger", [](Input& in, Vec2 p) { in.FingerDown(3, p); },
                              [](Input& in, Vec2 p) { in.FingerMove(3, p); },
                              [](Input& in, Vec2 p) { in.FingerUp(3, p); }},
                      Pointer{"Mouse", [](Input& in, Vec2 p) { in.MouseButtonDown(p); },
                              [](Input& in, Vec2 p) { in.MouseMove(p); },
                              [](Input& in, Vec2 p) { in.MouseButtonUp(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Input, TheMouseOnlyMovesTheStickWhileItHoldsIt) {
  Input in;
  in.SetScreenSize(1080, 1920);
  in.MouseMove({0, 0});  // hovering steers nothing
  in.FingerDown(0, {500, 500});
  in.MouseButtonDown({10, 10});  // the finger has the stick
  in.MouseMove({900, 900});
  in.FingerMove(0, {500, 440});
  in.MouseButtonUp({900, 900});
  in.Latch();
  EXPECT_NEAR(in.joystick().y, 0.5f, 1e-6f);
  EXPECT_EQ(in.stick().origin(), (Vec2{500, 500}));
}

}  // namespace
}  // namespace kale
