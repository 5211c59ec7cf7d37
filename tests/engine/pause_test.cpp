// The app going to the background and coming back: the pause step runs once per change, the
// world stands still while away, and coming back is not one long frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/registry.h"
#include "engine/world.h"

namespace kale::test {
namespace {

// Counts its frames, physics steps and pause steps, and runs a real-time wait of one second.
class PauseWatcher : public Component {
 public:
  int frames = 0;
  int physicsSteps = 0;
  std::vector<bool> pauses;
  int realSecondsWaited = 0;

  void OnFirstFrame() override { StartRoutine("WaitOneRealSecond"); }
  void OnFrame() override { ++frames; }
  void OnPhysicsStep() override { ++physicsSteps; }
  void OnPause(bool paused) override { pauses.push_back(paused); }
  Routine WaitOneRealSecond() {
    while (true) {
      co_await WaitRealSeconds{1};
      ++realSecondsWaited;
    }
  }
};
KALE_COMPONENT(PauseWatcher).routine("WaitOneRealSecond", &PauseWatcher::WaitOneRealSecond);

TEST(Pause, TheWorldStandsStillWhileAwayAndComesBackWithOneOrdinaryFrame) {
  World world;
  auto& watcher = world.CreateObject("Watcher").AddComponent<PauseWatcher>();
  for (int i = 0; i < 30; ++i)
    world.Tick(1.0 / 60);
  const TimeInfo before = world.time();
  const int frames = watcher.frames, steps = watcher.physicsSteps;

  world.Pause(true);
  world.Pause(true);  // minimised and out of focus: still one pause
  EXPECT_TRUE(world.paused());
  EXPECT_EQ(watcher.pauses, std::vector<bool>{true});
  for (int i = 0; i < 600; ++i)
    world.Tick(1.0 / 60);  // a host that keeps ticking changes nothing
  EXPECT_EQ(world.time().frameCount, before.frameCount);
  EXPECT_EQ(world.time().time, before.time);
  EXPECT_EQ(world.time().realTime, before.realTime);
  EXPECT_EQ(watcher.frames, frames);
  EXPECT_EQ(watcher.realSecondsWaited, 0);

  world.Pause(false);
  world.Pause(false);
  EXPECT_EQ(watcher.pauses, (std::vector<bool>{true, false}));
  // The wall clock says ten minutes passed; the first frame back is as long as the last one.
  world.Tick(600);
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 1.0f / 60);
  EXPECT_FLOAT_EQ(world.time().deltaTime, 1.0f / 60);
  EXPECT_NEAR(world.time().realTime, before.realTime + 1.0 / 60, 1e-9);
  EXPECT_LE(watcher.physicsSteps - steps, 1);
  EXPECT_EQ(watcher.realSecondsWaited, 0);  // the time away is not waited for
  EXPECT_EQ(watcher.frames, frames + 1);
  // The frames after that are as long as they are.
  world.Tick(0.25);
  EXPECT_FLOAT_EQ(world.time().deltaTime, 0.25f);
}

TEST(Pause, GoingAwayCancelsTheFingersAndLetsGoOfTheJoystick) {
  World world;
  Input& in = world.input();
  in.SetScreenSize(1080, 1920);
  in.FingerDown(0, {540, 1200});
  in.FingerMove(0, {540, 1080});
  world.Tick(1.0 / 60);
  ASSERT_EQ(in.joystick(), (Vec2{0, 1}));
  world.Pause(true);
  world.Pause(false);
  world.Tick(1.0 / 60);
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_FALSE(in.stick().held());
  EXPECT_EQ(in.joystick(), (Vec2{0, 0}));
  world.Tick(1.0 / 60);
  EXPECT_EQ(in.touchCount(), 0);
}

}  // namespace
}  // namespace kale::test
