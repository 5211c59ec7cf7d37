// The first-match hint on the shipped app scene: shown from the first tap until the first drag,
// and never again on the same stored settings.
#include <gtest/gtest.h>

#include "engine/ui/ui_rect.h"
#include "scenery/drag_hint.h"
#include "tests/support/app_scene.h"

namespace kale {
namespace {

class DragHintTest : public test::AppScene {
 protected:
  bool HintShown() { return Named("DragHint").activeInHierarchy(); }
  void Drag(Vec2 from, Vec2 to) {
    world->input().FingerDown(1, from);
    Frames(1);
    world->input().FingerMove(1, to);
    Frames(1);
    world->input().FingerUp(1, to);
    Frames(1);
  }
};

TEST_F(DragHintTest, AFreshInstallShowsTheDragUntilTheFirstDragAndRemembersIt) {
  Launch(2);
  EXPECT_FALSE(HintShown()) << "the waiting screen asks for a tap";
  Start();
  ASSERT_TRUE(HintShown());
  // The hand moves while nobody drags; a tap is no drag.
  Vec2 before = On<UIRect>("DragHand").anchoredPosition;
  Frames(30);
  EXPECT_NE(On<UIRect>("DragHand").anchoredPosition, before);
  Drag({540, 1400}, {544, 1398});
  EXPECT_TRUE(HintShown());
  EXPECT_FALSE(Stored().HasKey(DragHint::kSeenKey));

  Drag({540, 1400}, {540, 1100});
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(Stored().GetInt(DragHint::kSeenKey, 0), 1);
  EXPECT_EQ(Stored().GetInt("level", -1), 2) << "saved beside the level, which it keeps";

  // The next launch on the same settings does not show it.
  Launch();
  Start();
  EXPECT_FALSE(HintShown());
}

}  // namespace
}  // namespace kale
