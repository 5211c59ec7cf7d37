// The world's sound: what is asked for in a frame starts at that frame's sample, the mix follows
// game time, placed sounds fade with distance, rumbles merge, the sound switch is stored, and
// the WAV file holds the samples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/audio_world.h"
#include "engine/audio/mute_toggle.h"
#include "engine/audio/sound_cue.h"
#include "engine/audio/synth.h"
#include "engine/audio/wav_writer.h"
#include "engine/log.h"
#include "engine/packages/feedback_player.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "tests/engine/audio/wav_reader.h"

namespace kale::test {
namespace {

namespace fs = std::filesystem;

// Plays its sound in its frame step of frame `atFrame`, and notes that frame's game time.
class AudioTestHorn : public Component {
 public:
  // Set before the first tick; if that frame never comes, playedAt keeps its -1, which the test's
  // check for a positive time catches.
  int atFrame = 0;
  std::string sound = "beep";
  double playedAt = -1;
  void OnFrame() override {
    // frameCount is compared during the tick itself, so the request comes from inside a running
    // frame rather than between two ticks. Equality makes it play once only.
    if (int(world().time().frameCount) != atFrame) return;
    playedAt = world().time().time;
    PlaySound(world(), sound);
  }
};
KALE_COMPONENT(AudioTestHorn).field("atFrame", &AudioTestHorn::atFrame);

WorldConfig FixtureContent(fs::path settings = {}) {
  WorldConfig config;
  config.contentRoot = fs::path(KALE_TEST_FIXTURES) / "audio";
  config.settingsFile = std::move(settings);
  return config;
}

// Gives the raw synthesized samples of a sound, before any gain, as the reference the mix is
// compared with. An unknown name fails the test and returns an empty vector, so loops over the
// result do nothing.
std::vector<float> Made(World& world, std::string_view name) {
  std::string error;
  Sound s = FindSound(world.content(), name, error);
  EXPECT_TRUE(s) << error;
  return s ? Synthesize(*s.def()) : std::vector<float>{};
}

// Runs `frames` frames of `dt` and gathers the samples they mixed.
std::vector<int16_t> MixFrames(World& world, int frames, double dt) {
  // The one block is handed to TakeSamples every frame and then appended whole, so it must hold
  // just the samples since the last take; leftovers would be counted twice.
  std::vector<int16_t> all, block;
  for (int i = 0; i < frames; ++i) {
    world.Tick(dt);
    world.GetService<AudioWorld>().TakeSamples(block);
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

// The largest magnitude in [from, to), with the end cut to the vector's size. An empty range gives
// 0, just as silence does, so a zero peak alone doesn't prove that samples were made. Widening to
// int first lets -32768 become 32768.
int PeakOf(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i)
    peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes that run side by side out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("kale-audio-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids get reused, so a folder left by an aborted run could otherwise bring old
    // settings into this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(AudioWorld, ASoundAskedForInAFrameStartsAtTheSampleOfThatFramesTime) {
  // Frame lengths that fall between samples, so that the start is a matter of rounding.
  for (double dt : {1.0 / 60, 1.0 / 45, 0.0173}) {
    SCOPED_TRACE(dt);
    World world(FixtureContent());
    auto& horn = world.CreateObject("Horn").AddComponent<AudioTestHorn>();
    horn.atFrame = 7;
    world.GetService<AudioWorld>().SetMixing(true);
    // The 20 frames must reach past the end of a beep begun in frame 7, since the loop below
    // indexes the mix without a bounds check.
    std::vector<int16_t> mix = MixFrames(world, 20, dt);
    ASSERT_GT(horn.playedAt, 0);
    // The expected start is the frame's game time rounded to the nearest sample, not cut down to
    // the one before.
    size_t onset = size_t(std::llround(horn.playedAt * kSampleRate));
    std::vector<float> beep = Made(world, "beep");
    EXPECT_EQ(PeakOf(mix, 0, onset), 0);
    // The mix plays a sound at half its synthesized level and rounds to 16 bits: a value of 1.0
    // gives 0.5 * 32767 = 16383.5, stored as 16384. The comparison is exact, so a start one sample
    // off fails too.
    for (size_t i = 0; i < beep.size(); ++i)
      ASSERT_EQ(mix[onset + i], int16_t(std::lround(0.5f * beep[i] * 32767.0f))) << "sample " << i;
  }
}

TEST(AudioWorld, TheMixFollowsGameTimeWhateverTheFramesAndStandsStillWhilePaused) {
  World world(FixtureContent());
  AudioWorld& audio = world.GetService<AudioWorld>();
  audio.SetMixing(true);
  std::vector<int16_t> mixed, block;
  for (double dt : {0.0173, 1.0 / 60, 0.9, 1.0 / 144, 0.05}) {
    for (int i = 0; i < 7; ++i) {
      world.Tick(dt);
      audio.TakeSamples(block);
      mixed.insert(mixed.end(), block.begin(), block.end());
    }
  }
  // The total is measured against the world's own clock, not the sum of the dt values. Rounding
  // each block's length by itself could drift by up to half a sample per frame over these 35
  // frames; only the running total has to round correctly.
  EXPECT_EQ(int64_t(mixed.size()), std::llround(world.time().time * kSampleRate));
  world.Pause(true);
  world.Tick(0.5);
  // The block still holds the last frame's samples here, so a paused frame must empty it, not
  // merely leave it alone.
  audio.TakeSamples(block);
  EXPECT_TRUE(block.empty());
}

TEST(AudioWorld, WithoutMixingPlaysAreCountedAndNothingIsMade) {
  LogCapture log;
  World world(FixtureContent());
  AudioWorld& audio = world.GetService<AudioWorld>();
  // SetMixing is not called in this test, so plays are counted but the tick below leaves no
  // samples to take.
  PlaySound(world, "beep");
  PlaySound(world, "beep", Vec3{100, 0, 0});
  PlaySound(world, "gong");
  PlaySound(world, "gong");
  world.Tick(1.0 / 60);
  std::vector<int16_t> block;
  audio.TakeSamples(block);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(audio.timesPlayed("beep"), 2);
  EXPECT_EQ(audio.timesPlayed("gong"), 0);
  // A name the sounds file lacks is one error line, however often it is asked for.
  EXPECT_EQ(log.Count("no sound named \"gong\""), 1);
}

TEST(AudioWorld, RumblesAskedForTogetherMergeIntoTheStrongestAndLongest) {
  LogCapture log;
  World world(FixtureContent());
  AudioWorld& audio = world.GetService<AudioWorld>();
  RumbleDef r;
  EXPECT_FALSE(audio.TakeRumble(r));
  Rumble(world, "tap");
  Rumble(world, "thump");
  Rumble(world, "quake");
  ASSERT_TRUE(audio.TakeRumble(r));
  // Strength and length are each the largest asked for, so the merged rumble need not equal either
  // request.
  EXPECT_EQ(r.strength, 0.9f);
  EXPECT_EQ(r.seconds, 0.05f);
  // Taking the rumble uses it up; a second take finds nothing until another is asked for.
  EXPECT_FALSE(audio.TakeRumble(r));
  // Three were asked for, but the unknown name is left out of the count, as with sounds.
  EXPECT_EQ(audio.rumblesAsked(), 2);
  EXPECT_EQ(log.Count("no rumble named \"quake\""), 1);
}

TEST(AudioWorld, APlacedSoundFadesWithItsDistanceFromTheMainCamera) {
  // The fixture's falloff: full to 10 m, a quarter from 30 m, linear between.
  struct Case {
    float distance;
    float gain;
  };
  // 20 m lies halfway between 10 and 30, so the gain is 1 - 0.5 * 0.75 = 0.625. 4 m and 45 m lie
  // outside the slope and check its two flat ends.
  for (const Case& c : {Case{4, 1}, Case{20, 0.625f}, Case{45, 0.25f}}) {
    SCOPED_TRACE(c.distance);
    World world(FixtureContent());
    // Camera and horn share x and height, so the z value alone is the distance between them.
    auto loaded = world.content().LoadText(
        R"({"objects": [{"name": "Field", "children": [
          {"name": "Eye", "position": [0, 10, 0], "components": [{"type": "Camera"}]},
          {"name": "Horn", "position": [0, 10, )" +
            std::to_string(c.distance) +
            R"(], "components": [{"type": "SoundCue", "sound": "beep"}]}]}]})",
        "scene.json");
    ASSERT_TRUE(loaded.value) << loaded.error;
    world.Copy(loaded.value);
    world.GetService<AudioWorld>().SetMixing(true);
    world.FindByName("Horn")->GetComponent<SoundCue>()->PlaySound();
    std::vector<int16_t> mix = MixFrames(world, 12, 1.0 / 60);
    float loudest = 0;
    for (float s : Made(world, "beep"))
      loudest = std::max(loudest, std::fabs(s));
    // The 0.5 is the same base level as for an unplaced sound, multiplied by the falloff. The
    // tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(PeakOf(mix), 0.5f * c.gain * loudest * 32767, 2);
  }
}

TEST(AudioWorld, ACueOnAnObjectPlaysWhenItComesOnAndAFeedbackPlayerAtEachPlay) {
  World world(FixtureContent());
  auto loaded = world.content().LoadText(
      R"({"objects": [{"name": "Builder", "children": [
          {"name": "Flash", "active": false, "components": [
            {"type": "SoundCue", "sound": "beep", "playOnEnable": true}]},
          {"name": "Chop", "components": [{"type": "FeedbackPlayer", "sound": "tone"}]}]}]})",
      "scene.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  world.Copy(loaded.value);
  AudioWorld& audio = world.GetService<AudioWorld>();
  // Flash is inactive in the scene, so copying it in must not set off its playOnEnable cue.
  EXPECT_EQ(audio.timesPlayed("beep"), 0);
  world.FindByName("Flash")->SetActive(true);
  world.FindByName("Flash")->SetActive(false);
  world.FindByName("Flash")->SetActive(true);
  // Two switches on make two plays; the switch off between them adds none.
  EXPECT_EQ(audio.timesPlayed("beep"), 2);
  auto* chop = world.FindByName("Chop")->GetComponent<FeedbackPlayer>();
  chop->Play();
  chop->Play();
  EXPECT_EQ(audio.timesPlayed("tone"), 2);
}

TEST_F(TempDir, TheSoundSwitchIsStoredMutesTheMixAndFollowsTheSettings) {
  // The horn is not positional, so its level needs no camera, and the scene has none. The icons
  // are found through the switch's id, as its children.
  const std::string scene = R"({"objects": [{"name": "Screen", "children": [
      {"id": "switch", "name": "Switch", "components": [
        {"type": "MuteToggle", "onIcon": "@switch/On", "offIcon": "@switch/Off"}],
       "children": [{"name": "On"}, {"name": "Off"}]},
      {"name": "Horn", "components": [{"type": "SoundCue", "sound": "tone", "positional": false}]}]}]})";
  fs::path settings = dir / "settings.json";
  auto make = [&](World& world) {
    auto loaded = world.content().LoadText(scene, "scene.json");
    EXPECT_TRUE(loaded.value) << loaded.error;
    world.Copy(loaded.value);
    world.GetService<AudioWorld>().SetMixing(true);
    world.Tick(1.0 / 60);
  };
  auto shows = [](World& world) {
    bool on = world.FindByName("On")->activeSelf(), off = world.FindByName("Off")->activeSelf();
    // The third answer catches icons that are both shown or both hidden, which a look at one icon
    // would miss.
    return on && !off ? "on" : off && !on ? "muted" : "both or neither";
  };
  {
    // The scope ends the first world before the second one opens the same settings file, as a
    // restart would.
    World world(FixtureContent(settings));
    make(world);
    EXPECT_STREQ(shows(world), "on");
    world.FindByName("Switch")->GetComponent<MuteToggle>()->Toggle();
    EXPECT_STREQ(shows(world), "muted");
    world.settings().Flush();  // the switch's save is written by the settings' own thread
    std::stringstream stored;
    stored << std::ifstream(settings).rdbuf();
    EXPECT_NE(stored.str().find("\"mute\": 1"), std::string::npos) << stored.str();
  }
  // The next start is muted from its first frame: the tone is mixed, but not heard.
  World world(FixtureContent(settings));
  make(world);
  EXPECT_STREQ(shows(world), "muted");
  auto* horn = world.FindByName("Horn")->GetComponent<SoundCue>();
  horn->PlaySound();
  EXPECT_EQ(PeakOf(MixFrames(world, 10, 1.0 / 60)), 0);
  // Erasing the settings (the tuning panel's reset) turns the sound on again, icons and all.
  world.settings().EraseAll();
  horn->PlaySound();
  // The frames run before the icons are checked, so the reset has had ticks in which to reach the
  // switch.
  std::vector<int16_t> mix = MixFrames(world, 10, 1.0 / 60);
  EXPECT_STREQ(shows(world), "on");
  // At the half base level the peak can be at most about 16384, so 10000 means a clearly audible
  // tone, not a faint remainder.
  EXPECT_GT(PeakOf(mix), 10000);
}

TEST_F(TempDir, AWavFileHoldsTheSamplesBehindAHeaderThatCountsThem) {
  fs::path file = dir / "mix.wav";
  WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.Open(file, kSampleRate, error)) << error;
  // The values cover both 16-bit limits and both signs around zero, where a wrong byte order or
  // sign would show. Two appends make the header's count span more than one call.
  std::vector<int16_t> first{0, 1, -1, 32767, -32768}, second{1234, -4321};
  wav.Append(first);
  wav.Append(second);
  // The file is read back only after Finish has succeeded.
  ASSERT_TRUE(wav.Finish(error)) << error;
  WavFile read = ReadWav(file);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.rate, kSampleRate);
  EXPECT_EQ(read.channels, 1);
  EXPECT_EQ(read.bits, 16);
  EXPECT_EQ(read.samples, (std::vector<int16_t>{0, 1, -1, 32767, -32768, 1234, -4321}));

  WavWriter nowhere;
  // Open does not create missing folders: it returns false, and the error names the path.
  EXPECT_FALSE(nowhere.Open(dir / "no-such-folder" / "mix.wav", kSampleRate, error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace kale::test
