// A steady frame allocates nothing: the waiting screen and a running bot match of the shipped
// level 1, frame by frame, with every heap allocation counted by the counting operator new.
// The one exception is a frame that creates or destroys objects (World::objectsCreated or
// World::objectsDestroyed moves: bricks knocked off, soldiers, rockets, their ends): such a
// frame may allocate, and is left out of the count. Everything else counts, objects switched
// on or off (a castle's bricks, a tower that grows again, the builder's agent), routines
// started and ended, searches, hits, log lines.
//
// The first frames count too: the first touch switches on the match's objects (their creation
// steps run then), the soldiers' first searches make nothing, and the next level, after a match
// ends, starts as steadily as the first.
//
// KALE_ALLOC_TRACE=1 prints the stack of each allocation in a counted frame, headed by its
// frame number; KALE_ALLOC_TRACE=N only those of frame N.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/sim/alloc_count.h"
#include "apps/sim/alloc_stacks.h"
#include "apps/sim/player_bot.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "scenery/drag_hint.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

bool tracing = false;               // KALE_ALLOC_TRACE is set
unsigned long long traceFrame = 0;  // its frame, or 0 or 1 for every frame

// What a stretch of frames allocated, counting only the frames without creations or destroys.
struct FrameTally {
  int steadyFrames = 0;
  int framesWithCreations = 0;
  long steadyAllocations = 0;
  long worstFrame = 0;
  uint64_t worstFrameNumber = 0;

  FrameTally& operator+=(const FrameTally& o) {
    steadyFrames += o.steadyFrames;
    framesWithCreations += o.framesWithCreations;
    steadyAllocations += o.steadyAllocations;
    if (o.worstFrame > worstFrame) {
      worstFrame = o.worstFrame;
      worstFrameNumber = o.worstFrameNumber;
    }
    return *this;
  }
};

class SteadyFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocationCount::counting()) << "this test needs the counting operator new";
    const char* trace = std::getenv("KALE_ALLOC_TRACE");
    tracing = trace != nullptr;
    traceFrame = trace ? std::strtoull(trace, nullptr, 10) : 0;
    dir = std::filesystem::temp_directory_path() /
          ("kale-alloc-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    WorldConfig config;
    config.settingsFile = dir / "settings.json";
    config.seed = 1;
    config.draws = false;  // headless, as the runner plays
    world = std::make_unique<World>(config);
    world->input().SetScreenSize(1080, 1920);
    world->settings().SetInt(kLevelKey, 1);
    ASSERT_TRUE(world->LoadSceneNow("1"));
  }
  void TearDown() override {
    world.reset();
    std::filesystem::remove_all(dir);
  }

  // Runs frames with the bot at the controls; counts what each frame's world tick allocates.
  FrameTally Run(PlayerBot& bot, int frames) {
    FrameTally t;
    for (int i = 0; i < frames; ++i) {
      bot.BeforeFrame(*world);
      uint64_t made = world->objectsCreated(), gone = world->objectsDestroyed();
      if (tracing) AllocationStacks::Start();
      uint32_t before = AllocationCount::total();
      world->Tick(1.0 / 60);
      long n = long(uint32_t(AllocationCount::total() - before));
      if (tracing) AllocationStacks::Stop();
      if (world->objectsCreated() != made || world->objectsDestroyed() != gone) {
        ++t.framesWithCreations;
        continue;
      }
      ++t.steadyFrames;
      t.steadyAllocations += n;
      if (tracing && (traceFrame <= 1 || traceFrame == world->time().frameCount))
        AllocationStacks::Print(world->time().frameCount);
      if (n > t.worstFrame) {
        t.worstFrame = n;
        t.worstFrameNumber = world->time().frameCount;
      }
    }
    return t;
  }

  std::filesystem::path dir;
  std::unique_ptr<World> world;
};

// From the first frame after the load (which finishes it) through the first touch, which switches
// the match's objects on for the first time, and the match's first seconds.
TEST_F(SteadyFrame, TheFirstTouchAndTheFirstSwitchOnsAllocateNothing) {
  PlayerBot bot(BotMode::Bot);
  Run(bot, 1);
  MyGameManager* match = world->FindObjectOfType<MyGameManager>();
  ASSERT_NE(match, nullptr);
  FrameTally t;
  for (int i = 0; i < 120 && match->gameState != GameState::Start; ++i)
    t += Run(bot, 1);
  ASSERT_EQ(match->gameState, GameState::Start);
  t += Run(bot, 600);
  EXPECT_GE(t.steadyFrames, 400);
  EXPECT_EQ(t.steadyAllocations, 0)
      << "over " << t.steadyFrames << " steady frames; worst frame " << t.worstFrameNumber
      << " allocated " << t.worstFrame << " times";
}

// A whole match to its end, and the level it leads to loaded: the end sequence, the new scene's
// waiting screen, first touch and first drag allocate nothing. After a loss the hint is still
// to be seen, so the first drag stores a new key and saves; after a win it was seen, and the
// next level's hint switches itself off within the first touch's switch-on.
struct AfterMatch {
  const char* name;
  BotMode firstMatch;
  bool hintSeenBefore;
};
void PrintTo(const AfterMatch& m, std::ostream* os) {
  *os << m.name;
}

class SteadyFrameAfter : public SteadyFrame, public ::testing::WithParamInterface<AfterMatch> {};

TEST_P(SteadyFrameAfter, TheMatchEndsAndTheNextSceneStartsWithoutAllocating) {
  PlayerBot first(GetParam().firstMatch);
  int loads = world->scenesLoaded();
  Run(first, 1);  // the scene's first frame finishes its load
  FrameTally ending;
  for (int i = 0; i < 60 * 240 && world->scenesLoaded() == loads; ++i)
    ending += Run(first, 1);
  ASSERT_NE(world->scenesLoaded(), loads) << "the match must end and a level load again";
  EXPECT_EQ(ending.steadyAllocations, 0)
      << "the first match and its end: worst frame " << ending.worstFrameNumber << " allocated "
      << ending.worstFrame << " times";
  ASSERT_EQ(world->settings().HasKey(DragHint::kSeenKey), GetParam().hintSeenBefore);
  PlayerBot bot(BotMode::Bot);
  Run(bot, 1);  // the new scene's first frame finishes its load
  MyGameManager* match = world->FindObjectOfType<MyGameManager>();
  ASSERT_NE(match, nullptr);
  FrameTally t;
  for (int i = 0; i < 120 && match->gameState != GameState::Start; ++i)
    t += Run(bot, 1);
  ASSERT_EQ(match->gameState, GameState::Start);
  t += Run(bot, 600);
  EXPECT_TRUE(world->settings().HasKey(DragHint::kSeenKey)) << "the bot must have dragged";
  EXPECT_GE(t.steadyFrames, 400);
  EXPECT_EQ(t.steadyAllocations, 0)
      << "over " << t.steadyFrames << " steady frames; worst frame " << t.worstFrameNumber
      << " allocated " << t.worstFrame << " times";
}

INSTANTIATE_TEST_SUITE_P(Matches, SteadyFrameAfter,
                         ::testing::Values(AfterMatch{"AfterALoss", BotMode::Idle, false},
                                           AfterMatch{"AfterAWin", BotMode::Bot, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SteadyFrame, WaitingScreenAllocatesNothing) {
  PlayerBot idle(BotMode::None);
  Run(idle, 30);  // the scene settles: first-frame steps, the level's own start-up
  FrameTally t = Run(idle, 300);
  EXPECT_GE(t.steadyFrames, 250);
  EXPECT_EQ(t.steadyAllocations, 0)
      << "over " << t.steadyFrames << " steady frames; worst frame " << t.worstFrameNumber
      << " allocated " << t.worstFrame << " times";
}

// Most of a match (25 s of its 31): chops, deliveries, a castle going up brick by brick,
// soldiers marching and fighting.
TEST_F(SteadyFrame, RunningMatchAllocatesOnlyWhenSomethingIsMadeOrGoes) {
  PlayerBot bot(BotMode::Bot);
  Run(bot, 30);
  MyGameManager* match = world->FindObjectOfType<MyGameManager>();
  ASSERT_NE(match, nullptr);
  // The bot taps until the match runs.
  for (int i = 0; i < 120 && match->gameState != GameState::Start; ++i)
    Run(bot, 1);
  ASSERT_EQ(match->gameState, GameState::Start);
  FrameTally t = Run(bot, 1500);
  ASSERT_EQ(match->gameState, GameState::Start) << "the match must still run while counted";
  EXPECT_GE(t.steadyFrames, 1000);
  EXPECT_GT(t.framesWithCreations, 0) << "a running match makes soldiers and bricks";
  EXPECT_EQ(t.steadyAllocations, 0)
      << "over " << t.steadyFrames << " steady frames; worst frame " << t.worstFrameNumber
      << " allocated " << t.worstFrame << " times";
}

}  // namespace
}  // namespace kale
