// Followers, spinners, timed self-removal, the upright canvas and the looping prop mover.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "scenery/canvas_rotation_fixer.h"
#include "scenery/destroy_me.h"
#include "scenery/follow_target.h"
#include "scenery/prop_movement_script.h"
#include "scenery/rotate_diamond.h"
#include "scenery/self_destruct.h"

namespace kale {
namespace {

// Frames of `dt` until `done` holds or `limit` seconds pass; returns the game time then.
template <class F>
double RunUntil(World& world, double dt, double limit, F done) {
  // The limit is tested first and the condition before each tick, so nothing runs if it already
  // holds. A return at or past the limit does not tell whether the condition was met, so callers
  // check that themselves.
  while (world.time().time < limit && !done())
    world.Tick(dt);
  return world.time().time;
}

TEST(FollowTarget, KeepsItsHorizontalOffsetAndItsOwnHeight) {
  World world;
  GameObject& target = world.CreateObject("target");
  target.node().SetPosition({1, 0, 1});
  GameObject& cam = world.CreateObject("cam");
  cam.node().SetPosition({4, 10, -5});
  // Built by hand so that the target is set before the component is added: the offsets are checked
  // straight after AddComponent, with no frame run. They are follower minus target, 4 - 1 = 3 in x
  // and -5 - 1 = -6 in z. The object takes ownership, and the raw pointer is kept only to reach
  // the fields.
  auto* f = new FollowTarget;
  f->target = target.ref();
  cam.AddComponent(std::unique_ptr<Component>(f));
  EXPECT_FLOAT_EQ(f->xoffset, 3);
  EXPECT_FLOAT_EQ(f->zoffset, -6);
  EXPECT_TRUE(f->follow);
  world.Tick(0.02);
  // The target's rise to 7 must not show: the follower lands on 2 + 3 = 5 and 3 - 6 = -3 with its
  // height still 10.
  target.node().SetPosition({2, 7, 3});
  world.Tick(0.02);
  EXPECT_TRUE(ApproxEqual(cam.node().position(), {5, 10, -3}));
  // Switched off, it stays where other code puts it.
  f->follow = false;
  cam.node().SetPosition({0, 1, 0});
  target.node().SetPosition({9, 0, 9});
  world.Tick(0.02);
  EXPECT_TRUE(ApproxEqual(cam.node().position(), {0, 1, 0}));
}

TEST(RotateDiamond, TurnsTwentyDegreesPerSecondAtAnyFrameRate) {
  for (double fps : {30.0, 60.0, 144.0}) {
    World world;
    GameObject& d = world.CreateObject("diamond");
    d.AddComponent<RotateDiamond>();
    // Two seconds of frames at each rate, so 20 degrees per second gives 40 whether that takes 60,
    // 120 or 288 ticks.
    for (int i = 0; i < int(fps) * 2; ++i)
      world.Tick(1.0 / fps);  // it turns from frame 1
    EXPECT_NEAR(d.node().eulerAngles().y, 40.0f, 0.05f) << fps;
  }
}

struct RemovalCase {
  const char* name;
  float seconds;        // SelfDestruct's selfdestruct_in; negative means DestroyMe
  double expectedGone;  // seconds after the first frame; 0 means never
};

// Found by gtest through the argument's namespace, so a failing case shows its name instead of the
// raw bytes of the struct.
void PrintTo(const RemovalCase& c, std::ostream* os) {
  *os << c.name;
}

class TimedRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(TimedRemoval, ObjectIsGoneTheSetTimeAfterItsFirstFrame) {
  World world;
  GameObject& o = world.CreateObject("o");
  if (GetParam().seconds < 0) {
    o.AddComponent<DestroyMe>();
  } else {
    o.AddComponent<SelfDestruct>().selfdestruct_in = GetParam().seconds;
  }
  // The reference tests false once the object is gone, which makes it the thing to poll; the plain
  // reference above must not be used after that.
  ObjectRef ref = o.ref();
  world.Tick(0.1);  // first frame at t = 0.1
  // The 20 second limit lies well beyond the longest expected delay of 5, so the case that expects
  // no removal runs all the way to it.
  double gone = RunUntil(world, 0.1, 20, [&] { return !ref; });
  if (GetParam().expectedGone == 0) {
    EXPECT_TRUE(ref);
  } else {
    // The delay counts from the first frame, not from time zero: DestroyMe goes at about t = 5.1,
    // and 5.1 - 0.1 = 5.
    EXPECT_NEAR(gone - 0.1, GetParam().expectedGone, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Components, TimedRemoval,
                         ::testing::Values(RemovalCase{"SelfDestructDefault", 4, 4},
                                           RemovalCase{"SelfDestructNever", 0, 0},
                                           RemovalCase{"SelfDestructShort", 0.5f, 0.5},
                                           RemovalCase{"DestroyMe", -1, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasRotationFixer, PinsToTheTargetAndStaysUnrotatedWithOrWithoutOne) {
  World world;
  GameObject& builder = world.CreateObject("builder");
  builder.node().SetPosition({3, 0, 2});
  builder.node().SetRotation(Quat::Euler(0, 120, 0));
  // Created under the builder, so the builder's 120 degree turn would carry over to the canvas if
  // the fixer did not undo it.
  GameObject& canvas = world.CreateObject("canvas", &builder);
  auto& fixer = canvas.AddComponent<CanvasRotationFixer>();
  fixer.target = builder.ref();
  world.Tick(0.02);
  world.Tick(0.02);
  EXPECT_TRUE(ApproxEqual(canvas.node().position(), {3, 0, 2}));
  EXPECT_LT(Angle(canvas.node().rotation(), Quat::Identity()), 0.1f);
  // With no target there is no position to pin to, but the new 45 degree turn of the parent must
  // still be cancelled.
  fixer.target = nullptr;
  builder.node().SetRotation(Quat::Euler(0, 45, 0));
  world.Tick(0.02);
  EXPECT_LT(Angle(canvas.node().rotation(), Quat::Identity()), 0.1f);
}

TEST(PropMovementScript, LoopsBackToItsStartJustShortOfTheTarget) {
  World world;
  GameObject& prop = world.CreateObject("prop");
  auto& p = prop.AddComponent<PropMovementScript>();
  p.isMoving = true;
  p.speed = 1;
  p.targetPosition = {3, 0, 0};
  world.Tick(0.01);  // first frame: start recorded, threshold raised to 0.15
  EXPECT_FLOAT_EQ(p.TrahsHold, 0.15f);
  // The prop also sits near x = 0 at the beginning, so the time check keeps the wait from ending
  // before it has set off. By t = 1 it has covered about one unit, and x can only be under 0.005
  // again after the jump back.
  double jumped = RunUntil(
      world, 0.01, 10, [&] { return prop.node().position().x < 0.005f && world.time().time > 1; });
  // It gets within 0.15 of the target after 2.85 s of moving, and is put back at its start.
  EXPECT_NEAR(jumped - 0.01, 2.86, 0.011);
  // The condition is never true, so this runs a plain second past the jump; at speed 1 the prop
  // should be near x = 1.
  RunUntil(world, 0.01, jumped + 1.0, [] { return false; });
  EXPECT_NEAR(prop.node().position().x, 1.0f, 0.02f);  // and sets off again
}

TEST(PropMovementScript, KeepsAThresholdAboveTheSmallest) {
  // The first frame applies a lower bound, not a fixed value: 0.05 is raised to 0.15 while 0.5 is
  // left as authored.
  for (auto [authored, kept] : {std::pair{0.05f, 0.15f}, std::pair{0.5f, 0.5f}}) {
    World world;
    auto& p = world.CreateObject("prop").AddComponent<PropMovementScript>();
    p.TrahsHold = authored;
    world.Tick(0.02);
    EXPECT_FLOAT_EQ(p.TrahsHold, kept);
  }
}

}  // namespace
}  // namespace kale

#include "engine/ui/screen_ui.h"
#include "scenery/fps_display.h"

namespace kale {
namespace {

TEST(FPSDisplay, ReadsOutTheSmoothedFrameTimeInAStripAlongTheTop) {
  World world;
  world.input().SetScreenSize(1080, 1920);
  auto& fps = world.CreateObject("fps").AddComponent<FPSDisplay>();
  world.Tick(0.02);
  // The average starts from 0, so the first readouts show a large rate.
  EXPECT_GT(1.0f / fps.deltaTime, 400.0f);
  // Six more seconds of equal frames let the average settle on 0.02 s, close enough that the text
  // rounds to 20.0 ms and 50 fps.
  for (int i = 0; i < 300; ++i)
    world.Tick(0.02);
  EXPECT_EQ(FPSDisplay::ReadoutText(fps.deltaTime), "20.0 ms (50 fps)");
  const auto& labels = world.GetService<ScreenUI>().labels();
  // Still one label after 301 frames, so the readouts do not pile up from frame to frame.
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "20.0 ms (50 fps)");
  EXPECT_EQ(labels[0].style.fontSize, 38);  // 1920 * 2 / 100
  EXPECT_EQ(labels[0].rect, (ScreenRect{0, 0, 1080, 38}));
  EXPECT_EQ(labels[0].style.alignment, TextAlignment::LowerLeft);
  // Two hundredths of the height, cut down to a whole number: 1080 * 2 / 100 is 21.6 and gives 21.
  EXPECT_EQ(FPSDisplay::StripHeight(1080), 21);
}

}  // namespace
}  // namespace kale
