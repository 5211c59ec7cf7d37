// The match camera shows the player's home while the builder is there, and the builder alone
// out in the field.
#include <gtest/gtest.h>

#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "engine/render/camera.h"
#include "engine/render/matrix.h"
#include "engine/render/virtual_camera.h"
#include "match/home_framing.h"
#include "tests/support/app_scene.h"

namespace kale {
namespace {

// The HUD's strip takes the top eighth of the screen; what should be seen lies below it.
constexpr float kHudShare = 0.13f;

class HomeFramingTest : public test::AppScene, public ::testing::WithParamInterface<int> {
 protected:
  // Where a world point lands on the main camera's screen: x and y from -1 to 1, y up.
  Vec3 OnScreen(Vec3 point) {
    Camera& camera = *Camera::Main(*world);
    Matrix4 clip = Matrix4::Perspective(camera.fieldOfView, 1080.0f / 1920.0f, camera.nearClip,
                                        camera.farClip) *
                   Matrix4::View(camera.node().position(), camera.node().rotation());
    return clip.TransformPoint(point);
  }
  void ExpectSeenBelowTheHud(Vec3 point, const char* what) {
    Vec3 p = OnScreen(point);
    EXPECT_GT(p.x, -1) << what;
    EXPECT_LT(p.x, 1) << what;
    EXPECT_GT(p.y, -1) << what;
    EXPECT_LT(p.y, 1 - 2 * kHudShare) << what;
  }
  HomeFraming& framing() { return *world->FindObjectOfType<HomeFraming>(); }
};

TEST_P(HomeFramingTest, AtHomeThePadsAndTheWholeCastleAreOnScreen) {
  Launch(GetParam());
  Start();
  Frames(2);
  AIManager& blue = *match().blueAIManager;
  ASSERT_GT(framing().blend, 0.5f) << "the builder starts at home";
  EXPECT_EQ(match().mainVirtualCam->follow, framing().gameObject().ref());
  Vec3 castle = blue.kale->node().position();
  for (float dx : {-2.5f, 2.5f})
    for (float dz : {-2.5f, 2.5f})
      ExpectSeenBelowTheHud(castle + Vec3{dx, 0, dz}, "a corner of the castle");
  ExpectSeenBelowTheHud(castle + Vec3{0, 3, 0}, "the castle's flag");
  for (const NodeRef& pad : {blue.spawnPointMelee, blue.spawnPointRanged})
    for (float dx : {-1.5f, 1.5f})
      for (float dz : {-1.5f, 1.5f})
        ExpectSeenBelowTheHud(pad->node().position() + Vec3{dx, 0, dz}, "a corner of a pad");
  ExpectSeenBelowTheHud(blue.node().position(), "the builder");
}

// Out in the field the framing stands just ahead of the builder and the camera comes close again.
TEST_P(HomeFramingTest, InTheFieldTheCameraFollowsTheBuilderClosely) {
  Launch(GetParam());
  Start();
  HomeFraming& f = framing();
  // Aside, clear of the rocks before home and between two towers, then up the field until home
  // is left behind.
  world->input().SetJoystick({1, 0});
  RunFor(0.8);
  world->input().SetJoystick({0, 1});
  for (int frame = 0; frame < 600 && f.blend > 0; ++frame)
    Frames(1);
  world->input().SetJoystick({0, 0});
  Frames(1);
  ASSERT_FLOAT_EQ(f.blend, 0);
  Vec3 at = match().blueAIManager->node().position();
  EXPECT_NEAR(Distance(f.node().position(), at + f.fieldAhead), 0, 1e-4f);
  EXPECT_EQ(match().mainVirtualCam->followOffset, f.fieldOffset);
  ExpectSeenBelowTheHud(at, "the builder");
  EXPECT_NEAR(OnScreen(at).x, 0, 1e-3f);
  EXPECT_LT(OnScreen(at).y, 0) << "the builder runs low on the screen, the field before it";
}

INSTANTIATE_TEST_SUITE_P(Levels, HomeFramingTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace kale
