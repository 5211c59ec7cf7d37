// Input is latched per frame: every query in a frame sees the same touches, clicks and keys.
#include <gtest/gtest.h>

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
