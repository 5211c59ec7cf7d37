// The match lifecycle on the shipped app scene and level: load, wait, start, clock, HP tower,
// end sequences, reload and the stored level.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.h"
#include "engine/probes.h"
#include "engine/render/camera.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"
#include "match/tester.h"
#include "tests/support/app_scene.h"
#include "tests/support/ticks.h"

namespace kale {
namespace {

// The app scene's fixture, launched without its first frame and started by a click.
class MatchFlow : public test::AppScene {
 protected:
  World& Launch(std::optional<int> stored = std::nullopt) { return Open(stored); }
  void RunFor(double seconds, double dt = 1.0 / 60) { test::TickFor(*world, seconds, dt); }
  void Click() {
    world->input().MouseButtonDown({540, 960});
    world->input().MouseButtonUp({540, 960});
  }
  // A click in a frame of one physics step: the start test sees it.
  void Start() {
    Click();
    Frames(1, 0.02);
    ASSERT_EQ(match().gameState, GameState::Start);
  }
  tester& clock() { return *world->FindObjectOfType<tester>(); }
  // The level on disk once the saves asked for so far are written (a win's is made in the
  // background).
  int Stored() {
    world->settings().Flush();
    return Settings(settingsFile).GetInt("level", -1);
  }
};

TEST_F(MatchFlow, WithNothingStoredLevelOneIsLoadedAndWaitsForTheFirstTouch) {
  Launch();
  EXPECT_EQ(gm().currentLevel, 1);
  EXPECT_TRUE(match().ready);
  Frames(120);
  EXPECT_EQ(match().gameState, GameState::None);
  EXPECT_EQ(clock().time, 0);
  world->input().FingerDown(0, {300, 900});
  Frames(1, 0.02);
  EXPECT_EQ(match().gameState, GameState::Start);
  EXPECT_EQ(match().gameStarted, 1);
  EXPECT_EQ(Evaluate(*world, "#WaitingScreen.active").text, "false");
  EXPECT_EQ(Evaluate(*world, "#MatchHUD.active").text, "true");
  EXPECT_EQ(Evaluate(*world, "#MatchCamera/VirtualCamera.priority").text, "20");
  EXPECT_TRUE(clock().startTimer);
  Frames(60);
  // Sixty frames of 1/60 s make one second; the tolerance leaves room for the 0.02 s starting
  // frame.
  EXPECT_NEAR(clock().time, 1.0, 0.02);
}

TEST_F(MatchFlow, ATouchBeforeTheLevelIsReadyDoesNotStartTheMatchButTheNextOneDoes) {
  Launch();
  // Launch has already made the level ready, so the flag is taken back by hand.
  match().ready = false;
  world->input().FingerDown(0, {300, 900});
  Frames(2);
  world->input().FingerUp(0, {300, 900});
  Frames(2);
  EXPECT_EQ(match().gameState, GameState::None);
  match().ready = true;
  Start();
}

TEST_F(MatchFlow, StartIsSeenOnlyInAFrameWithAPhysicsStep) {
  Launch();
  Frames(1, 1.0 / 144);  // 0.0069 s in the accumulator: the next frame has no step either
  Click();
  Frames(1, 1.0 / 144);
  ASSERT_EQ(world->time().physicsStepsThisFrame, 0);
  EXPECT_EQ(match().gameState, GameState::None);
  // Four frames of 1/144 s add up to about 0.028 s, enough for a physics step, but by then the
  // click is over.
  Frames(2, 1.0 / 144);
  EXPECT_EQ(match().gameState, GameState::None);  // the click lasted one frame
}

TEST_F(MatchFlow, TheHPTowerAppearsInTheTenthOfASecondAfterThirtySeconds) {
  Launch();
  Start();
  RunFor(29.95);
  EXPECT_FALSE(match().HPTowerIsActive);
  EXPECT_FALSE(match().HPTower->activeSelf());
  // The clock goes from just under 30 s to about 30.05, inside the window that ends at 30.1.
  RunFor(0.1);
  EXPECT_TRUE(match().HPTowerIsActive);
  EXPECT_TRUE(match().HPTower->activeSelf());
  EXPECT_TRUE(match().crossImage->activeSelf());
}

TEST_F(MatchFlow, AFrameThatJumpsAcrossTheWindowMissesTheHPTower) {
  Launch();
  Start();
  RunFor(29.9);
  // From 29.99 a single frame of 0.13 s lands on about 30.12, so no frame sees a time between 30
  // and 30.1. The five seconds after it show that the tower is not made up for later.
  clock().time = 29.99f;
  Frames(1, 0.13);
  EXPECT_GT(clock().time, 30.1f);
  RunFor(5);
  EXPECT_FALSE(match().HPTowerIsActive);
}

TEST_F(MatchFlow, VictoryShowsTheBannerOnceAndReloadsThreeSecondsLater) {
  Launch();
  Start();
  Frames(10);
  gm().win = true;
  // The time at the end of the coming frame, in which the end sequence first runs.
  double first = world->time().time + 1.0 / 60;
  Frames(1);
  // This reference turns false when the reload destroys the old manager, which ends the loop
  // below; gm() would simply find the new one.
  ObjectRef oldManager = gm().gameObject().ref();
  EXPECT_EQ(gm().end, 1);
  EXPECT_TRUE(gm().rotate);
  EXPECT_EQ(Evaluate(*world, "#EndText.active").text, "true");
  EXPECT_EQ(Evaluate(*world, "GameManager.endText.text").text, "VICTORY!");
  EXPECT_EQ(Evaluate(*world, "#MainCamera.active").text, "false");
  Camera* end = gm().playerCam.TryGet();
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->enabled());
  Vec3 before = end->node().position();
  Frames(30);
  EXPECT_GT(Distance(before, end->node().position()), 1.0f);  // it circles the builder
  while (oldManager)
    Frames(1);
  // The app scene came back 3 s after the first run began.
  EXPECT_NEAR(world->time().time - first, 3.0, 2.0 / 60);
  EXPECT_EQ(gm().end, 0);
  EXPECT_EQ(match().gameState, GameState::None);
}

TEST_F(MatchFlow, WhenBothFlagsAreSetOnlyTheDefeatPlays) {
  Launch();
  // Both flags are up before the same frame, so the result depends on which one the manager lets
  // win.
  gm().win = true;
  gm().lose = true;
  Frames(1);
  EXPECT_EQ(Evaluate(*world, "GameManager.endText.text").text, "FAILED!");
  EXPECT_TRUE(gm().AICam->enabled());
  EXPECT_FALSE(gm().playerCam->enabled());
}

struct ProgressCase {
  int level;
  int next;
};

// GoogleTest prints a parameter through this overload in its messages.
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << "level " << c.level << " then " << c.next;
}

class LevelProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(LevelProgress, VictoryAdvancesOneToFourThenBackToOne) {
  EXPECT_EQ(GameManager::NextLevel(GetParam().level), GetParam().next);
}

// Levels 1 to 3 count up and 4 wraps to 1; 7 and 0 lie outside the range and also give 1.
INSTANTIATE_TEST_SUITE_P(Levels, LevelProgress,
                         ::testing::Values(ProgressCase{1, 2}, ProgressCase{2, 3},
                                           ProgressCase{3, 4}, ProgressCase{4, 1},
                                           ProgressCase{7, 1}, ProgressCase{0, 1}),
                         [](const auto& info) {
                           // Test names must be unique: three cases lead to level 1, and the
                           // starting level tells them apart.
                           return "Level" + std::to_string(info.param.level) + "Then" +
                                  std::to_string(info.param.next);
                         });

TEST_F(MatchFlow, QuittingStoresTheLevelAndAVictoryStoresTheNextOneAtOnce) {
  Launch(1);
  gm().AdvanceLevel();
  EXPECT_EQ(Stored(), 2);  // before any end sequence or quit
  // Changed in memory only, so the 3 read back below must have been written by Quit.
  gm().currentLevel = 3;
  world->Quit();
  EXPECT_EQ(Stored(), 3);
}

TEST_F(MatchFlow, TestModeLoadsTheTestLevelWhateverIsStored) {
  Launch(3);
  // Overrides take effect as a scene loads, hence the second load after Launch has come up on
  // level 3.
  world->AddLoadOverride("GameManager", "test", "true");
  world->AddLoadOverride("GameManager", "testLevel", "1");
  ASSERT_TRUE(world->LoadSceneNow("1"));
  EXPECT_EQ(gm().currentLevel, 1);
  world->Quit();
  EXPECT_EQ(Stored(), 1);
}

TEST_F(MatchFlow, AStoredLevelWithoutATemplateFallsBackOnLevelOneWithOneLine) {
  // Capturing starts before Launch because the line is logged during the load.
  LogCapture log;
  Launch(99);
  EXPECT_EQ(gm().currentLevel, 1);
  ASSERT_TRUE(match().ready);
  EXPECT_EQ(log.Count("level template \"99\" is missing"), 1);
  EXPECT_EQ(log.entries().size(), 1u);
  Start();
  world->Quit();
  EXPECT_EQ(Stored(), 1);  // the damaged number is mended
}

TEST_F(MatchFlow, ResetReturnsToLevelOneAndSetLevelKeepsTheStoredLevel) {
  Launch(3);
  ObjectRef first = gm().gameObject().ref();
  ASSERT_TRUE(Call(*world, "tester.SetLevel").ok);
  Frames(1);
  EXPECT_FALSE(first);  // reloaded
  EXPECT_EQ(Stored(), 3);
  // The panel's buttons sit behind a toggle.
  ASSERT_TRUE(Call(*world, "#Reset/Button.Click").ok);
  Frames(1);
  // The call succeeds, yet the hidden button does nothing and level 3 stays stored.
  EXPECT_EQ(Stored(), 3);
  ASSERT_TRUE(Call(*world, "#PanelToggle/Button.Click").ok);
  ASSERT_TRUE(Call(*world, "#Reset/Button.Click").ok);
  Frames(1);
  EXPECT_EQ(gm().currentLevel, 1);
  // Reset leaves no stored level instead of writing 1; the reload then falls to level 1 by
  // default.
  EXPECT_EQ(Stored(), -1);
}

TEST_F(MatchFlow, TheCursorStaysHiddenUntilSpaceIsPressed) {
  Launch();
  gm().closeCursor = true;
  Frames(1);
  EXPECT_FALSE(world->input().cursorVisible());
  // The previous frame hid the cursor, so it is shown by hand; were closeCursor still set, later
  // frames would hide it again.
  world->input().SetCursorVisible(true);
  world->input().KeyDown("space");
  Frames(1);
  EXPECT_FALSE(gm().closeCursor);
  Frames(5);
  EXPECT_TRUE(world->input().cursorVisible());  // the game never shows it itself, nor hides it now
}

TEST_F(MatchFlow, TheAppSceneListsComeAfterTheTemplatesOwn) {
  Launch();
  // The level's own entry (its scout, out with the first touch) stays in front; the app
  // scene's entries are appended after it in order.
  ASSERT_EQ(match().closedObjects.size(), 3u);
  EXPECT_EQ(match().closedObjects[0]->name(), "BlueRanged");
  EXPECT_EQ(match().closedObjects[1]->name(), "HUDBand");
  EXPECT_EQ(match().closedObjects[2]->name(), "MatchHUD");
  ASSERT_EQ(match().toCloseObjects.size(), 1u);
  EXPECT_EQ(match().toCloseObjects[0]->name(), "WaitingScreen");
}

TEST_F(MatchFlow, TheClockReadsZeroOnceTheMatchIsDecided) {
  Launch();
  Start();
  RunFor(2);
  // Proves the clock was running, so the zero below is a reset and not a clock that never started.
  EXPECT_GT(clock().time, 1.5f);
  match().gameState = GameState::Lose;
  Frames(1);
  EXPECT_EQ(clock().time, 0);
}

}  // namespace
}  // namespace kale
