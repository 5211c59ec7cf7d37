// Real matches on every level, the bot playing blue: every strike that counts lands while its
// builder stands at the tower it strikes, or at the HP tower. A chop left set from the last
// tower must not swing at home and take a brick off a tower ten metres away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "apps/sim/player_bot.h"
#include "builder/ai_manager.h"
#include "engine/packages/feedback_player.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "match/my_game_manager.h"
#include "vocabulary/enums.h"

namespace kale {
namespace {

// Farther from the tower it strikes than this, a builder is not standing at it.
constexpr float kReach = 4.0f;
constexpr double kMatchSeconds = 36;  // past the first towers and the HP tower at 30 s

struct Match {
  int level;
  uint64_t seed;
};

void PrintTo(const Match& c, std::ostream* os) {
  *os << "level " << c.level << ", seed " << c.seed;
}

std::string MatchName(const ::testing::TestParamInfo<Match>& info) {
  return "Level" + std::to_string(info.param.level) + "Seed" + std::to_string(info.param.seed);
}

class StrikesInPlay : public ::testing::TestWithParam<Match> {
 protected:
  void SetUp() override {
    settings =
        std::filesystem::temp_directory_path() /
        ("kale-strikes-" + std::to_string(::getpid()) + "-" + MatchName({GetParam(), 0}) + ".json");
    Settings s(settings);
    s.SetInt("level", GetParam().level);
    s.Save();
    world = std::make_unique<World>(WorldConfig{{}, settings, GetParam().seed});
    world->input().SetScreenSize(1080, 1920);
    ASSERT_TRUE(world->LoadSceneNow("1"));
  }
  void TearDown() override {
    world.reset();  // its settings' writer finishes before the file goes
    std::filesystem::remove(settings);
  }

  std::filesystem::path settings;
  std::unique_ptr<World> world;
};

// A feedback player that started a play in the frame just run.
bool StartedThisFrame(const FeedbackPlayer* f) {
  return f && f->isPlaying() && f->elapsed() == 0;
}

TEST_P(StrikesInPlay, EveryCountedStrikeLandsAtATower) {
  PlayerBot bot(BotMode::Bot);
  std::map<const AIManager*, int> counted;
  std::ostringstream faults;
  double until = kMatchSeconds;
  while (world->time().time < until) {
    bot.BeforeFrame(*world);
    world->Tick(1.0 / 60);
    const MyGameManager* m = world->FindObjectOfType<MyGameManager>();
    if (!m || (m->gameState != GameState::Start && m->gameState != GameState::None)) break;
    for (const AIManager* b : {m->blueAIManager.TryGet(), m->greenAIManager.TryGet()}) {
      if (!b) continue;
      const FeedbackPlayer* chop = b->ChopFeedBack.TryGet();
      const FeedbackPlayer* hp = b->HPFeedback.TryGet();
      std::string at = b->gameObject().name() + " at " + std::to_string(world->time().time) +
                       " s in " + b->type().FindField("playState")->Print(*b);
      if (StartedThisFrame(chop)) {
        ++counted[b];
        const GameObject* tower = chop->scaleTarget.TryGet();
        if (b->playState != PlayState::Collect) faults << at << ": struck a tower\n";
        if (tower && Distance(tower->node().position(), b->node().position()) > kReach)
          faults << at << ": struck " << tower->name() << " from "
                 << Distance(tower->node().position(), b->node().position()) << " m\n";
      }
      if (StartedThisFrame(hp)) {
        ++counted[b];
        // The player's builder chops the HP tower from GoToCollectHP; it never walks there.
        bool atHPTower = b->playState == PlayState::CollectHP ||
                         (b->isPlayer() && b->playState == PlayState::GoToCollectHP);
        if (!atHPTower) faults << at << ": struck the HP tower\n";
      }
    }
  }
  EXPECT_EQ(faults.str(), "");
  // The match was played: the computer's builder chopped.
  const MyGameManager* m = world->FindObjectOfType<MyGameManager>();
  ASSERT_NE(m, nullptr);
  EXPECT_GT(counted[m->greenAIManager.TryGet()], 2);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, StrikesInPlay,
                         ::testing::Values(Match{1, 1}, Match{1, 4}, Match{2, 2}, Match{3, 3},
                                           Match{4, 5}, Match{5, 1}),
                         MatchName);

}  // namespace
}  // namespace kale
