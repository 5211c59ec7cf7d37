// The match camera shows the player's home while the builder is there and the builder alone out
// in the field, and the HUD's strip along the top of the screen never covers any of the field:
// the main view is drawn below it.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "apps/sim/player_bot.h"
#include "builder/ai_manager.h"
#include "castle/kale.h"
#include "combat/cornerman_manager.h"
#include "engine/render/camera.h"
#include "engine/render/render_world.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_world.h"
#include "match/home_framing.h"
#include "tests/support/app_scene.h"

namespace kale {
namespace {

constexpr float kWidth = 1080, kHeight = 1920;

class HomeFramingTest : public test::AppScene, public ::testing::WithParamInterface<int> {
 protected:
  // Where a world point is drawn on the screen, in pixels from its top-left corner, through the
  // main view as the window draws it (its projection into its viewport); none when the point
  // lies outside the view.
  std::optional<Vec2> OnScreen(Vec3 point) {
    const CameraView& view = world->GetService<RenderWorld>().renderList().camera;
    EXPECT_TRUE(view.present);
    if (view.view.TransformPoint(point).z < view.nearClip) return std::nullopt;
    Vec3 ndc = (view.projection * view.view).TransformPoint(point);
    if (std::abs(ndc.x) > 1 || std::abs(ndc.y) > 1) return std::nullopt;
    float x = view.viewportMin.x + (ndc.x + 1) / 2 * (view.viewportMax.x - view.viewportMin.x);
    float y = view.viewportMin.y + (1 - ndc.y) / 2 * (view.viewportMax.y - view.viewportMin.y);
    return Vec2{x * kWidth, y * kHeight};
  }
  // The lowest edge, in pixels, of what the HUD shows along the top of the screen: its level,
  // life bars, counters and the HP tower's marker (shown or not). The drag hint is left out: it
  // points at the field on purpose until the first drag.
  float StripBottom() {
    const UIWorld& ui = world->GetService<UIWorld>();
    float bottom = 0;
    std::vector<const GameObject*> open{&Named("MatchHUD")};
    while (!open.empty()) {
      const GameObject* o = open.back();
      open.pop_back();
      if (o->name() == "DragHint") continue;
      for (const GameObject* child : o->node().children())
        open.push_back(child);
      if (!o->GetComponent<Text>() && !o->GetComponent<Image>()) continue;
      std::optional<UIPlacement> at = ui.Locate(*o);
      if (at) bottom = std::max(bottom, at->rect.y + at->rect.height);
    }
    return bottom;
  }
  // The lowest edge, in pixels, of the band the HUD stands on.
  float BandBottom() {
    std::optional<UIPlacement> at = world->GetService<UIWorld>().Locate(Named("HUDBand"));
    EXPECT_TRUE(at);
    return at ? at->rect.y + at->rect.height : 0;
  }
  void ExpectSeenBelowTheHud(Vec3 point, const char* what) {
    std::optional<Vec2> p = OnScreen(point);
    ASSERT_TRUE(p) << what << " is out of view";
    EXPECT_GE(p->y, StripBottom()) << what;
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
  const CameraView& view = world->GetService<RenderWorld>().renderList().camera;
  float middle = (view.viewportMin.y + view.viewportMax.y) / 2 * kHeight;
  ASSERT_TRUE(OnScreen(at));
  EXPECT_NEAR(OnScreen(at)->x, kWidth / 2, 1);
  EXPECT_GT(OnScreen(at)->y, middle) << "the builder runs low on the screen, the field before it";
}

// The waiting screen shows the level across the whole screen; the match draws the field below
// the HUD's strip, and only there.
TEST_P(HomeFramingTest, TheFieldIsDrawnBelowTheHudOnceTheMatchStarts) {
  Launch(GetParam());
  const CameraView& view = world->GetService<RenderWorld>().renderList().camera;
  EXPECT_EQ(view.viewportMin, (Vec2{0, 0}));
  EXPECT_EQ(view.viewportMax, (Vec2{1, 1}));
  Start();
  Frames(1);
  ASSERT_TRUE(view.present);
  EXPECT_EQ(view.viewportMax, (Vec2{1, 1}));
  EXPECT_EQ(view.viewportMin.x, 0);
  EXPECT_LE(StripBottom(), BandBottom()) << "the HUD stands on its band";
  EXPECT_GT(StripBottom(), BandBottom() - 40) << "and the band is no wider than the HUD needs";
  EXPECT_NEAR(view.viewportMin.y * kHeight, BandBottom(), 1) << "the view starts at the band";
  EXPECT_EQ(Camera::Main(*world), gm().mainCamera.TryGet());
}

INSTANTIATE_TEST_SUITE_P(Levels, HomeFramingTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// A match of each level with the bot playing blue: wherever the builder takes the camera, at
// home or far up the field, the HP tower and every soldier in view (those marching on the
// player's base above all, which come in from the top of the screen) are drawn below the HUD.
class FieldUnderTheHud : public HomeFramingTest {};

TEST_P(FieldUnderTheHud, NoSoldierNorTheHpTowerIsDrawnUnderTheHud) {
  Launch(GetParam());
  float strip = StripBottom();
  ASSERT_GT(strip, 0.08f * kHeight) << "the HUD's strip is found";
  PlayerBot bot(BotMode::Bot);
  int soldiersSeen = 0, towerSeen = 0, fieldFrames = 0;
  std::ostringstream faults;
  auto check = [&](Vec3 at, const char* what, int& seen) {
    std::optional<Vec2> p = OnScreen(at);
    if (!p) return;
    ++seen;
    if (p->y < strip && faults.tellp() < 2000)
      faults << what << " at (" << at.x << ", " << at.z << ") drawn at y " << p->y << " at "
             << world->time().time << " s\n";
  };
  for (int frame = 0; frame < 60 * 50; ++frame) {
    bot.BeforeFrame(*world);
    Frames(1);
    MyGameManager& m = match();
    if (m.gameState != GameState::Start) continue;
    if (frame % 4) continue;
    if (framing().blend == 0) ++fieldFrames;
    for (const auto& o : world->objects()) {
      const CornermanManager* soldier = o->GetComponent<CornermanManager>();
      if (!soldier || !o->activeInHierarchy()) continue;
      // Feet and head.
      check(o->node().position(), "a soldier's feet", soldiersSeen);
      check(o->node().position() + Vec3{0, 1.6f, 0}, "a soldier's head", soldiersSeen);
    }
    if (GameObject* tower = m.HPTower.TryGet(); tower && tower->activeInHierarchy())
      for (float up : {0.0f, 2.4f})
        check(tower->node().position() + Vec3{0, up, 0}, "the HP tower", towerSeen);
  }
  EXPECT_TRUE(faults.str().empty()) << faults.str();
  EXPECT_GT(soldiersSeen, 0);
  EXPECT_GT(towerSeen, 0);
  // On the four-base map blue's towers stand beside its castle: the builder chops without leaving
  // home's framing there.
  if (GetParam() != 5) {
    EXPECT_GT(fieldFrames, 0) << "the builder went out into the field";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FieldUnderTheHud, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace kale
