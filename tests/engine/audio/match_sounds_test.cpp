// A whole bot match of the shipped game with its sound mixed: every event is heard, nothing is
// refused, the crowd never clips, and listening changes nothing of the match.
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/sim/match_report.h"
#include "apps/sim/player_bot.h"
#include "engine/audio/audio_world.h"
#include "engine/log.h"
#include "engine/probes.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale::test {
namespace {

struct Played {
  std::string report;  // the runner's line for the match
  int peak = 0;
  int64_t samples = 0;
  double seconds = 0;
};

// Level 1 with the bot as blue until the match is reported.
Played PlayMatch(bool mixing) {
  WorldConfig config;
  config.draws = false;
  World world(config);
  world.settings().SetInt(kLevelKey, 1);
  EXPECT_TRUE(world.LoadSceneNow("1"));
  AudioWorld& audio = world.GetService<AudioWorld>();
  audio.SetMixing(mixing);
  PlayerBot bot(BotMode::Bot);
  MatchWatcher watcher;
  Played played;
  std::vector<int16_t> block;
  for (int frame = 0; frame < 60 * 300 && played.report.empty(); ++frame) {
    bot.BeforeFrame(world);
    world.Tick(1.0 / 60);
    audio.TakeSamples(block);
    played.samples += int64_t(block.size());
    for (int16_t s : block)
      played.peak = std::max(played.peak, std::abs(int(s)));
    if (auto r = watcher.AfterFrame(world)) played.report = r->Line();
  }
  played.seconds = world.time().time;
  if (mixing) {
    for (const char* sound : {"chop", "brick_pop", "unload", "spawn", "sword_hit"})
      EXPECT_GT(audio.timesPlayed(sound), 0) << sound;
    EXPECT_EQ(audio.timesPlayed("victory") + audio.timesPlayed("defeat"), 1);
    EXPECT_GT(audio.rumblesAsked(), 0);
  }
  return played;
}

TEST(MatchSounds, ABotMatchIsHeardWholeWithoutClippingAndPlaysAsItDoesUnheard) {
  LogCapture log;
  Played heard = PlayMatch(true);
  ASSERT_FALSE(heard.report.empty());
  for (const LogEntry& e : log.entries())
    EXPECT_NE(e.level, LogLevel::Error) << e.text;
  EXPECT_EQ(heard.samples, std::llround(heard.seconds * kSampleRate));
  EXPECT_GT(heard.peak, 8000);
  EXPECT_LT(heard.peak, int(0.99 * 32767));
  // No draw of the game's generator, no change of a step: the same match, frame for frame.
  Played unheard = PlayMatch(false);
  EXPECT_EQ(unheard.report, heard.report);
  EXPECT_EQ(unheard.seconds, heard.seconds);
  EXPECT_EQ(unheard.samples, 0);
}

// The phone rumbles for the player's own strikes and the end of the match, not for the
// computer's builder chopping across the field.
TEST(MatchSounds, OnlyThePlayersChopAndTheMatchsEndRumble) {
  WorldConfig config;
  config.draws = false;
  World world(config);
  world.settings().SetInt(kLevelKey, 1);
  ASSERT_TRUE(world.LoadSceneNow("1"));
  AudioWorld& audio = world.GetService<AudioWorld>();
  PlayerBot tapper(BotMode::Idle);
  for (int frame = 0; frame < 60; ++frame) {
    tapper.BeforeFrame(world);
    world.Tick(1.0 / 60);
  }
  ASSERT_EQ(Evaluate(world, "MyGameManager.gameState").text, "Start");
  auto strike = [&](const std::string& builder) {
    ASSERT_TRUE(Assign(world, "MyGameManager." + builder + ".playState", "Collect").ok);
    ProbeResult r = Call(world, "MyGameManager." + builder + ".ChopTower");
    ASSERT_TRUE(r.ok) << r.text;
    world.Tick(1.0 / 60);
  };
  int chops = audio.timesPlayed("chop"), rumbles = audio.rumblesAsked();
  strike("greenAIManager");
  EXPECT_EQ(audio.timesPlayed("chop"), chops + 1);
  EXPECT_EQ(audio.rumblesAsked(), rumbles);
  strike("blueAIManager");
  EXPECT_EQ(audio.timesPlayed("chop"), chops + 2);
  EXPECT_EQ(audio.rumblesAsked(), rumbles + 1);
  ASSERT_TRUE(Assign(world, "GameManager.win", "true").ok);
  for (int frame = 0; frame < 5; ++frame)
    world.Tick(1.0 / 60);
  EXPECT_EQ(audio.timesPlayed("victory"), 1);
  EXPECT_EQ(audio.rumblesAsked(), rumbles + 2);
}

}  // namespace
}  // namespace kale::test
