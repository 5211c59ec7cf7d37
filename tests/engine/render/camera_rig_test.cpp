// The camera rig: the live virtual camera places the main camera.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/camera.h"
#include "engine/render/render_world.h"
#include "engine/render/virtual_camera.h"
#include "engine/world.h"
#include "tests/engine/render/render_test_support.h"

namespace kale {
namespace {

using test::ExpectNear;

class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    player.node().SetPosition({3, 0, 4});
    mainCamera.isMain = true;
  }

  // With a target the camera both follows and looks at it; with null it keeps its own placement.
  // Cameras start enabled, so the order of these calls is also the order that decides between
  // equal priorities.
  VirtualCamera& AddVirtualCamera(const std::string& name, int priority, GameObject* follow) {
    GameObject& o = world.CreateObject(name);
    auto& v = o.AddComponent<VirtualCamera>();
    v.priority = priority;
    if (follow) {
      v.SetFollow(follow->ref());
      v.SetLookAt(follow->ref());
    }
    return v;
  }
  // The point the main camera looks straight at, `distance` ahead.
  Vec3 Ahead(float distance) const { return camera().position() + camera().forward() * distance; }
  const Node& camera() const { return mainCamera.node(); }
  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i)
      world.Tick(1.0 / 60);
  }

  // The world must be declared first: members are initialised in order of declaration, and the two
  // below create their objects in it.
  World world;
  GameObject& player = world.CreateObject("Player");
  Camera& mainCamera = world.CreateObject("Main Camera").AddComponent<Camera>();
};

TEST_F(CameraRig, HighestPriorityVirtualCameraDrivesTheMainCamera) {
  VirtualCamera& low = AddVirtualCamera("Low", 5, &player);
  // Neither the first nor the last one created, so its being live can only come from its priority.
  VirtualCamera& high = AddVirtualCamera("High", 15, nullptr);
  AddVirtualCamera("Middle", 10, &player);
  high.node().SetPosition({0, 5, -20});
  high.node().SetEulerAngles({10, 30, 0});

  Tick();
  EXPECT_TRUE(high.isLive());
  EXPECT_FALSE(low.isLive());
  // Without follow and look-at targets the virtual camera's own placement is the shot.
  ExpectNear(camera().position(), {0, 5, -20});
  EXPECT_LT(Angle(camera().rotation(), Quat::Euler(10, 30, 0)), 0.01f);
}

TEST_F(CameraRig, RaisingAPriorityToTwentySwitchesToThatCamera) {
  VirtualCamera& start = AddVirtualCamera("Start Cam", 15, nullptr);
  start.node().SetPosition({0, 30, 0});
  VirtualCamera& follow = AddVirtualCamera("Main Virtual Cam", 10, &player);
  Tick();
  ExpectNear(camera().position(), {0, 30, 0});

  // The field is written directly; the next frame picks up the new value without any further call.
  follow.priority = 20;
  Tick();
  EXPECT_TRUE(follow.isLive());
  ExpectNear(camera().position(), Vec3{3, 0, 4} + follow.followOffset);
  // The point ahead at the player's own distance is the player, which shows that the camera looks
  // straight at it and not just roughly its way.
  ExpectNear(Ahead(Distance(camera().position(), player.node().position())),
             player.node().position(), 1e-3f);

  // It keeps following the player from frame to frame.
  player.node().SetPosition({-6, 0, 10});
  Tick();
  // The player's position plus the default offset of (0, 12, -9): -6 + 0, 0 + 12, 10 - 9.
  ExpectNear(camera().position(), Vec3{-6, 12, 1});
  ExpectNear(Ahead(Distance(camera().position(), player.node().position())),
             player.node().position(), 1e-3f);
}

// The three ways of switching a camera off must behave alike. Each case builds its own world, so
// nothing live in one carries over to the next.
TEST_F(CameraRig, SwitchedOffVirtualCameraNeverDrives) {
  struct Case {
    const char* name;
    std::function<void(VirtualCamera&, bool)> set;  // switches the camera off (false) or on
  };
  std::vector<Case> cases{
      {"component disabled", [](VirtualCamera& v, bool on) { v.SetEnabled(on); }},
      {"object inactive", [](VirtualCamera& v, bool on) { v.gameObject().SetActive(on); }},
      {"parent inactive",
       [](VirtualCamera& v, bool on) { v.gameObject().node().parent()->SetActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto& cam = w.CreateObject("Camera").AddComponent<Camera>();
    GameObject& rig = w.CreateObject("Rig");
    // Placed under the rig so that the last case can switch off the parent alone.
    auto& high = w.CreateObject("High", &rig).AddComponent<VirtualCamera>();
    high.priority = 30;
    high.node().SetPosition({0, 50, 0});
    auto& low = w.CreateObject("Low").AddComponent<VirtualCamera>();
    low.priority = 1;
    // Heights of 1 and 50 tell from the main camera's position which virtual camera drove it.
    low.node().SetPosition({0, 1, 0});

    // Off before the first frame, so the higher priority has never had a chance to drive.
    c.set(high, false);
    for (int i = 0; i < 3; ++i)
      w.Tick(1.0 / 60);
    ExpectNear(cam.node().position(), {0, 1, 0});

    c.set(high, true);
    w.Tick(1.0 / 60);
    ExpectNear(cam.node().position(), {0, 50, 0});

    // Switched off while live, it is live no more and hands over in the same frame.
    c.set(high, false);
    // Asked before the next frame: isLive() must turn false at once, not when another camera takes
    // over.
    EXPECT_FALSE(high.isLive());
    w.Tick(1.0 / 60);
    ExpectNear(cam.node().position(), {0, 1, 0});
    EXPECT_TRUE(low.isLive());
  }
}

TEST_F(CameraRig, EqualPrioritiesGoToTheOneEnabledLast) {
  VirtualCamera& a = AddVirtualCamera("A", 10, nullptr);
  VirtualCamera& b = AddVirtualCamera("B", 10, nullptr);
  a.node().SetPosition({1, 0, 0});
  b.node().SetPosition({2, 0, 0});
  Tick();
  // Both were enabled on creation, B after A, so B wins the tie at first.
  EXPECT_TRUE(b.isLive());

  // Switching off and on again makes A the one enabled last, although it was created first.
  a.SetEnabled(false);
  a.SetEnabled(true);
  Tick();
  EXPECT_TRUE(a.isLive());
  ExpectNear(camera().position(), {1, 0, 0});
}

TEST_F(CameraRig, DampingEasesARunningShotButACutSnaps) {
  VirtualCamera& v = AddVirtualCamera("Follow", 10, &player);
  v.damping = 0.5f;
  Tick();
  ExpectNear(camera().position(), Vec3{3, 12, -5});  // just went live: no easing

  // The shot has 10 to travel along x. One frame must cover some of it, but less than half, which
  // rules out both a stuck camera and a snap.
  player.node().SetPosition({13, 0, 4});
  Tick();
  float moved = camera().position().x - 3;
  EXPECT_GT(moved, 0.1f);
  EXPECT_LT(moved, 5.0f);
  // 300 frames are 5 seconds, enough for the easing to arrive within the tolerance.
  Tick(300);
  ExpectNear(camera().position(), Vec3{13, 12, -5}, 1e-3f);
}

TEST_F(CameraRig, AFollowTargetThatIsGoneLeavesTheShotWhereItWas) {
  GameObject& target = world.CreateObject("Target");
  target.node().SetPosition({5, 0, 5});
  AddVirtualCamera("Follow", 10, &target);
  Tick();
  world.Destroy(target.ref());
  // The target goes at the end of the first of these frames, so the second is the one that runs
  // without it. The expected place is still the target's last position plus the offset: (5, 0, 5)
  // + (0, 12, -9).
  Tick(2);
  ExpectNear(camera().position(), Vec3{5, 12, -4});
}

TEST(MainCamera, IsTheFirstFlaggedOneElseTheFirstEnabledOne) {
  // The cases fill these fields by position: {true, false} is a flagged camera that is disabled.
  struct Cam {
    bool isMain = false;
    bool enabled = true;
    bool active = true;
    bool enabledLast = false;  // switched on after every other camera was
  };
  struct Case {
    const char* name;
    std::vector<Cam> cameras;
    int expected;  // index, or -1 for none
  };
  // A flag counts only on a camera that is enabled and active; otherwise the choice falls to the
  // first usable one. First means first created, unlike virtual cameras, where a tie goes to the
  // one enabled last.
  std::vector<Case> cases{
      {"no flag: the first", {{}, {}}, 0},
      {"the flagged one", {{}, {true}}, 1},
      {"the first of two flagged", {{}, {true}, {true}}, 1},
      {"the first created of two flagged, though enabled last",
       {{}, {true, true, true, true}, {true}},
       1},
      {"flagged but disabled", {{true, false}, {}, {}}, 1},
      {"flagged but inactive", {{}, {true, true, false}}, 0},
      {"first disabled", {{false, false}, {}}, 1},
      {"none enabled", {{false, false}, {false, true, false}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    std::vector<Camera*> cameras;
    for (const Cam& wanted : c.cameras) {
      auto& cam = w.CreateObject("Camera").AddComponent<Camera>();
      cam.isMain = wanted.isMain;
      // A camera marked enabledLast stays off until all the others exist, so that its order of
      // enabling differs from its order of creation.
      cam.SetEnabled(wanted.enabled && !wanted.enabledLast);
      cam.gameObject().SetActive(wanted.active);
      cameras.push_back(&cam);
    }
    for (size_t i = 0; i < c.cameras.size(); ++i)
      if (c.cameras[i].enabledLast) cameras[i]->SetEnabled(true);
    // No frame has run, so the answer has to come from the cameras' present state.
    EXPECT_EQ(Camera::Main(w), c.expected < 0 ? nullptr : cameras[size_t(c.expected)]);
  }
}

}  // namespace
}  // namespace kale
