// The synthesiser's samples and the mixer's bus: pitches, lengths, voices and the limiter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"
#include "engine/audio/synth.h"
#include "engine/content.h"

namespace kale::test {
namespace {

class Recipes : public ::testing::Test {
 protected:
  // Keeps a copy of the Sound in the fixture, so the reference handed out does not depend on the
  // local handle that goes away on return.
  const SoundDef& Def(std::string_view name) {
    std::string error;
    Sound s = FindSound(library, name, error);
    EXPECT_TRUE(s) << error;
    sounds.push_back(s);
    return *s.def();
  }
  // Shared and const, the form in which the mixer takes samples: several voices can play one
  // buffer without copying it.
  std::shared_ptr<const std::vector<float>> Made(std::string_view name) {
    return std::make_shared<const std::vector<float>>(Synthesize(Def(name)));
  }

  // Declared before the sounds, so it is destroyed after the handles that were found in it.
  ContentLibrary library{std::filesystem::path(KALE_TEST_FIXTURES) / "audio"};
  std::vector<Sound> sounds;
};

// The pitch of samples [from, to) seconds, from their rising zero crossings.
double PitchBetween(const std::vector<float>& s, double from, double to) {
  // A wave rises through zero once a cycle, so crossings divided by seconds give the pitch. One
  // crossing more or less shifts the result by 1 / (to - from): about 3.3 Hz over 0.3 s and 10 Hz
  // over 0.1 s, which the callers' tolerances allow for. The window must lie within the samples,
  // as its end is not clamped.
  size_t a = size_t(from * kSampleRate), b = size_t(to * kSampleRate);
  int rises = 0;
  for (size_t i = a + 1; i < b; ++i)
    rises += s[i - 1] < 0 && s[i] >= 0;
  return rises / (to - from);
}

float Peak(const std::vector<float>& s, double from, double to) {
  float peak = 0;
  for (size_t i = size_t(from * kSampleRate); i < size_t(to * kSampleRate) && i < s.size(); ++i)
    peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

TEST_F(Recipes, ALayersPitchLengthAndStartAreItsRecipes) {
  std::vector<float> tone = Synthesize(Def("tone"));
  EXPECT_EQ(tone.size(), size_t(kSampleRate / 2));
  EXPECT_NEAR(PitchBetween(tone, 0.1, 0.4), 440, 5);
  // The envelope falls to nothing at the layer's end.
  EXPECT_GT(Peak(tone, 0.05, 0.1), 0.8f);
  EXPECT_LT(Peak(tone, 0.495, 0.5), 0.02f);

  std::vector<float> glide = Synthesize(Def("glide"));
  // The glide multiplies its pitch by 4 over one second, from 200 to 800 Hz. The middle of each
  // window is the expected value: about 214 Hz at 0.05 s and 746 Hz at 0.95 s.
  EXPECT_NEAR(PitchBetween(glide, 0.0, 0.1), 200 * std::pow(4.0, 0.05), 12);
  EXPECT_NEAR(PitchBetween(glide, 0.9, 1.0), 200 * std::pow(4.0, 0.95), 25);

  // Two notes: the second layer waits for its start.
  std::vector<float> tune = Synthesize(Def("tune"));
  EXPECT_EQ(tune.size(), size_t(0.4 * kSampleRate));
  EXPECT_GT(Peak(tune, 0.0, 0.05), 0.4f);
  // Exactly zero, not just quiet: no layer adds anything between the two notes.
  EXPECT_EQ(Peak(tune, 0.1, 0.3), 0.0f);
  EXPECT_GT(Peak(tune, 0.3, 0.35), 0.4f);
}

TEST_F(Recipes, TheSameRecipeGivesTheSameSamplesAndNoiseDiffersByName) {
  std::vector<float> hiss = Synthesize(Def("hiss"));
  EXPECT_EQ(Synthesize(Def("hiss")), hiss);
  std::vector<float> other = Synthesize(Def("hiss2"));
  // Equal lengths come first, so the difference checked next lies in the samples themselves.
  ASSERT_EQ(other.size(), hiss.size());
  EXPECT_NE(other, hiss);
  EXPECT_GT(Peak(hiss, 0, 0.1), 0.5f);
}

TEST_F(Recipes, ALoneSoundUnderTheKneePassesUntouched) {
  auto beep = Made("beep");
  Mixer mixer(kSampleRate);
  // The arguments are the samples, the key that tells sounds apart, the gain, the voices allowed
  // for that key and the cooldown in samples.
  ASSERT_TRUE(mixer.Play({beep, beep.get(), 0.5f, 2, 0}));
  std::vector<int16_t> out;
  // The extra 100 samples show that the voice ends in silence and is then freed.
  mixer.Mix(beep->size() + 100, out);
  for (size_t i = 0; i < beep->size(); ++i)
    ASSERT_EQ(out[i], int16_t(std::lround(0.5f * (*beep)[i] * 32767.0f))) << "sample " << i;
  for (size_t i = beep->size(); i < out.size(); ++i)
    ASSERT_EQ(out[i], 0);
  EXPECT_EQ(mixer.limiterGain(), 1.0f);
  EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST_F(Recipes, ACrowdIsLoudButNeverReachesFullScale) {
  auto loud = Made("loud");
  Mixer mixer(kSampleRate);
  // Every voice the mixer has, of full-scale sounds, started together and a few milliseconds
  // apart: the bus sums to many times full scale.
  std::vector<int16_t> out;
  // Each voice gets an address of its own as its key, so the limit per sound never applies and the
  // mixer fills up.
  std::vector<int> owners(Mixer::kMaxVoices);
  for (int i = 0; i < Mixer::kMaxVoices; ++i) {
    mixer.Play({loud, &owners[size_t(i)], 1.0f, 16, 0});
    // Mix appends to the output and moves the mixer's clock. Mixing 0 samples does neither, so the
    // voices after each 37-sample step start together in groups of up to four.
    mixer.Mix(i % 4 == 0 ? 37 : 0, out);
  }
  mixer.Mix(kSampleRate / 2, out);
  int peak = 0, atFullScale = 0;
  for (int16_t s : out) {
    peak = std::max(peak, std::abs(int(s)));
    atFullScale += std::abs(int(s)) >= 32767;
  }
  EXPECT_EQ(atFullScale, 0);
  EXPECT_LT(peak, int(0.99 * 32767));
  // The peak must also pass the knee, or the limiter would not have been put to work.
  EXPECT_GT(peak, int(Mixer::kKnee * 32767));
}

struct VoiceCase {
  const char* name;
  int voices;
  // Least time between two accepted starts of the same sound; 0 turns the check off.
  double cooldown;  // seconds
  int starts;
  double apart;  // seconds between starts
  // Starts for which Play returned true. This can exceed the voices still playing, since a new
  // start may take the place of an older one.
  int accepted;
  int playing;
};

// GoogleTest finds this by its name and prints a failing case by its label instead of its raw
// bytes.
void PrintTo(const VoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class VoiceLimits : public Recipes, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(VoiceLimits, ASoundKeepsToItsVoicesAndCooldown) {
  const VoiceCase& c = GetParam();
  auto loud = Made("loud");
  Mixer mixer(kSampleRate);
  std::vector<int16_t> out;
  int accepted = 0;
  for (int i = 0; i < c.starts; ++i) {
    // Play's bool adds 0 or 1. All starts share one key, so they count as the same sound, and the
    // cooldown is turned from seconds into samples.
    accepted += mixer.Play(
        {loud, loud.get(), 0.01f, c.voices, int64_t(std::llround(c.cooldown * kSampleRate))});
    // Moves the clock on to the next start; with 0 apart, all starts fall on the same sample.
    mixer.Mix(size_t(std::llround(c.apart * kSampleRate)), out);
  }
  EXPECT_EQ(accepted, c.accepted);
  EXPECT_EQ(mixer.activeVoices(), c.playing);
}

// Reaching the voice limit does not refuse a start: five starts on two voices are all accepted and
// leave two playing. The cooldown does refuse: with 0.03 s and all five at once, only the first
// gets in, while starts 0.05 s apart all pass.
INSTANTIATE_TEST_SUITE_P(
    Mixer, VoiceLimits,
    ::testing::Values(VoiceCase{"FiveAtOnceWithinTwoVoicesLeaveTwo", 2, 0, 5, 0, 5, 2},
                      VoiceCase{"FiveInOneFrameWithACooldownAreOne", 8, 0.03, 5, 0, 1, 1},
                      VoiceCase{"StartsFartherApartThanTheCooldownAllPlay", 8, 0.03, 5, 0.05, 5, 5},
                      VoiceCase{"MoreThanTheMixerHoldsLeaveItsVoices", 16, 0, 40, 0, 40, 16}),
    [](const ::testing::TestParamInfo<VoiceCase>& info) { return std::string(info.param.name); });

TEST_F(Recipes, TheMixerHoldsAtMostItsVoicesOfAllSounds) {
  auto loud = Made("loud");
  Mixer mixer(kSampleRate);
  // Eight more keys than voices, each used once, so only the mixer's total limit can act. The
  // extra starts are accepted, yet the number playing stays at the maximum.
  std::vector<int> owners(Mixer::kMaxVoices + 8);
  for (int& owner : owners)
    EXPECT_TRUE(mixer.Play({loud, &owner, 0.01f, 4, 0}));
  EXPECT_EQ(mixer.activeVoices(), Mixer::kMaxVoices);
}

TEST_F(Recipes, MutingEasesTheBusToSilenceAndBack) {
  auto tone = Made("tone");
  Mixer mixer(kSampleRate);
  mixer.Play({tone, tone.get(), 0.5f, 1, 0});
  std::vector<int16_t> out;
  // Lets the tone get past its attack, so that it is loud when the mute comes.
  mixer.Mix(2400, out);
  mixer.SetMuted(true);
  // Cleared because Mix appends; the indexes below then count from the moment of muting.
  out.clear();
  mixer.Mix(2400, out);
  // Eased out over 20 ms: not cut at once (a click), and silent after.
  int before = 0, after = 0;
  for (size_t i = 0; i < 480; ++i)
    before = std::max(before, std::abs(int(out[i])));
  for (size_t i = 960; i < out.size(); ++i)
    after = std::max(after, std::abs(int(out[i])));
  EXPECT_GT(before, 3000);
  EXPECT_EQ(after, 0);
  mixer.SetMuted(false);
  out.clear();
  mixer.Mix(2400, out);
  int back = 0;
  // Skips the same stretch at the start, so the level is measured once the bus has eased back in.
  for (size_t i = 960; i < out.size(); ++i)
    back = std::max(back, std::abs(int(out[i])));
  EXPECT_GT(back, 10000);
}

}  // namespace
}  // namespace kale::test
