// What the screen says about the level: its number on the waiting screen and in play, and the
// result panel of the end sequence.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "match/result_panel.h"
#include "tests/support/app_scene.h"

namespace kale {
namespace {

class ScreenTexts : public test::AppScene {
 protected:
  std::string TextOf(const std::string& name) { return On<Text>(name).text; }
};

TEST_F(ScreenTexts, TheStoredLevelIsNamedOnTheWaitingScreenAndInPlay) {
  Launch(3);
  EXPECT_EQ(TextOf("WaitingLevel"), "LEVEL 3");
  Start();
  EXPECT_EQ(TextOf("HUDLevel"), "LEVEL 3");
}

struct EndCase {
  const char* name;
  int level;
  bool win, lose;
  const char* title;
  const char* next;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class ResultPanelEnds : public ScreenTexts, public ::testing::WithParamInterface<EndCase> {};

// The panel names the level that was played, even though a victory stores the next one before
// the end sequence starts, as the player's builder does.
TEST_P(ResultPanelEnds, NamesTheLevelPlayedAndWhatComesNext) {
  const EndCase& c = GetParam();
  Launch(c.level);
  Start();
  Frames(10);
  EXPECT_FALSE(Named("ResultPanel").activeSelf());
  EXPECT_FLOAT_EQ(On<CanvasGroup>("MatchHUD").alpha, 1.0f);
  ASSERT_TRUE(Named("DragHint").activeInHierarchy()) << "a fresh install: no drag yet";
  if (c.win) gm().AdvanceLevel();
  gm().win = c.win;
  gm().lose = c.lose;
  Frames(1);
  EXPECT_TRUE(Named("ResultPanel").activeInHierarchy());
  EXPECT_EQ(TextOf("ResultTitle"), c.title);
  EXPECT_EQ(TextOf("ResultNext"), c.next);
  EXPECT_EQ(TextOf("EndText"), c.lose ? "FAILED!" : "VICTORY!");
  // The HUD stays, dimmed, behind the panel.
  EXPECT_TRUE(Named("MatchHUD").activeInHierarchy());
  EXPECT_FALSE(Named("DragHint").activeInHierarchy()) << "a fresh install's hint asks no drag now";
  EXPECT_LT(On<CanvasGroup>("MatchHUD").alpha, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ResultPanelEnds,
    ::testing::Values(
        EndCase{"VictoryOnTwo", 2, true, false, "LEVEL 2 COMPLETE", "LEVEL 3 NEXT"},
        EndCase{"VictoryOnFourGoesBackToOne", 4, true, false, "LEVEL 4 COMPLETE", "LEVEL 1 NEXT"},
        EndCase{"DefeatOnTwo", 2, false, true, "LEVEL 2 FAILED", "TRY AGAIN"},
        EndCase{"BothFlagsReadAsADefeat", 3, true, true, "LEVEL 3 FAILED", "TRY AGAIN"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTexts, TheFourBaseLevelsSmallMapShowsInPlayAndLeavesAtTheEnd) {
  Launch(5);
  Camera& map = On<Camera>("MapCamera");
  EXPECT_TRUE(map.isInset());
  EXPECT_TRUE(map.isActiveAndEnabled());
  Start();
  Frames(5);
  EXPECT_TRUE(map.isActiveAndEnabled());
  EXPECT_NE(Camera::Main(*world), &map);
  gm().lose = true;
  Frames(1);
  EXPECT_FALSE(map.enabled());
  // The end camera draws the screen, not the map.
  EXPECT_EQ(Camera::Main(*world), match().AICamera.TryGet());
}

}  // namespace
}  // namespace kale
