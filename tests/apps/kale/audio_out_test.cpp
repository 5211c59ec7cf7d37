// The game's sound as a player hears it: `kale --audio-out` under a virtual X server writes the
// mix of a screenshot run, and each effect is found in it at the frame of its game event. The
// events' frames come from the headless runner playing the same seed and script.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "apps/kale/kale_app.h"
#include "apps/sim/runner.h"
#include "engine/audio/sound.h"
#include "engine/audio/synth.h"
#include "engine/content.h"
#include "tests/apps/kale/under_x.h"
#include "tests/engine/audio/wav_reader.h"

namespace kale::test {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60;

class KaleSound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "xvfb-run is not installed";
    dir = fs::temp_directory_path() /
          ("kale-sound-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs the game binary with `args` (after `prefix`, such as an environment or a timeout)
  // under an X server of its own; its exit code (-1 when it did not exit), its output in `log`.
  int UnderX(const std::string& prefix, const std::string& args) {
    fs::path logFile = dir / ("run" + std::to_string(runs) + ".log");
    std::ostringstream cmd;
    // Servers are numbered apart from those of parallel test processes.
    cmd << "xvfb-run -a -n " << (200 + int(::getpid() % 4000) * 8 + runs++)
        << " -s '-screen 0 1280x1024x24' " << prefix << " " << KALE_APP_BINARY << " --settings "
        << dir / "settings.json"
        << " " << args << " > " << logFile << " 2>&1";
    return RunUnderXvfb(cmd.str(), logFile, log);
  }

  // Plays level 1 with the bot as blue for `seconds` of game time with `script`, in the window
  // off-screen with its sound written to a WAV file; the file as read back.
  WavFile Record(const std::string& name, const std::string& script, double seconds) {
    std::ofstream(dir / (name + ".txt")) << script;
    fs::path wav = dir / (name + ".wav");
    std::ostringstream args;
    args << "--level 1 --seed 1 --player bot --script " << dir / (name + ".txt") << " --screenshot "
         << dir / (name + ".png") << " --after " << seconds << " --audio-out " << wav;
    EXPECT_EQ(UnderX("", args.str()), 0) << log;
    return ReadWav(wav);
  }

  // The game time of the first frame in which `expr` reads `value`, in the runner's play of the
  // same match (its --every lines print a time within the frame before).
  double FirstFrameOf(const std::string& name, const std::string& expr, const std::string& value,
                      double seconds) {
    std::ostringstream out, err;
    int code =
        RunSim({"--level", "1", "--seed", "1", "--player", "bot", "--settings",
                (dir / "sim-settings.json").string(), "--script", (dir / (name + ".txt")).string(),
                "--seconds", std::to_string(seconds), "--every", "0.001:" + expr},
               out, err);
    EXPECT_EQ(code, 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      double at;
      std::string probed, equals, read;
      if (words >> at >> probed >> equals >> read && probed == expr && read == value)
        return std::ceil(at / kFrame - 1e-6) * kFrame;
    }
    ADD_FAILURE() << expr << " never reads " << value << " in\n" << out.str();
    return -1;
  }

  fs::path dir;
  std::string log;
  int runs = 0;
};

std::vector<float> ShippedSound(const std::string& name) {
  ContentLibrary library{KALE_CONTENT_DIR};
  std::string error;
  Sound sound = FindSound(library, name, error);
  EXPECT_TRUE(sound) << error;
  return sound ? Synthesize(*sound.def()) : std::vector<float>{};
}

// Where in `mix`, within `span` samples of `near`, the effect's own samples fit best (by their
// normalised correlation, so that its loudness in the mix does not matter), and how well.
std::pair<long, double> BestFit(const std::vector<int16_t>& mix, const std::vector<float>& effect,
                                long near, long span) {
  double effectEnergy = 0;
  for (float s : effect)
    effectEnergy += double(s) * s;
  std::pair<long, double> best{-1, -1};
  for (long at = std::max(0L, near - span); at <= near + span; ++at) {
    if (size_t(at) + effect.size() > mix.size()) break;
    double dot = 0, energy = 0;
    for (size_t i = 0; i < effect.size(); ++i) {
      double m = mix[size_t(at) + i];
      dot += m * effect[i];
      energy += m * m;
    }
    double fit = energy > 0 ? dot / std::sqrt(energy * effectEnergy) : 0;
    if (fit > best.second) best = {at, fit};
  }
  return best;
}

TEST_F(KaleSound, TheWavHoldsTheChopAndTheFanfareAtTheFramesOfTheirEvents) {
  const double seconds = 3.5;
  const std::string script = "2.2 set GameManager.win true\n";
  WavFile wav = Record("win", script, seconds);
  ASSERT_EQ(wav.error, "");
  EXPECT_EQ(wav.rate, kSampleRate);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  // Every sample of the run's game time, from its first frame.
  EXPECT_EQ(long(wav.samples.size()), std::lround(seconds * kSampleRate));

  struct Effect {
    const char* sound;
    const char* expr;  // the game event
    const char* value;
  };
  for (const Effect& e : {Effect{"chop", "MyGameManager.blueAIManager.chopCount", "1"},
                          Effect{"victory", "GameManager.end", "1"}}) {
    SCOPED_TRACE(e.sound);
    double event = FirstFrameOf("win", e.expr, e.value, seconds);
    ASSERT_GT(event, 0);
    long expected = std::lround(event * kSampleRate);
    const long frame = std::lround(kFrame * kSampleRate);
    auto [at, fit] = BestFit(wav.samples, ShippedSound(e.sound), expected, 2 * frame);
    // Other sounds overlap the fanfare, and the limiter may hold the sum back: the fit is good,
    // not perfect. The place is exact: the mix runs on the same game time as the events.
    EXPECT_GT(fit, 0.6) << "found at " << double(at) / kSampleRate << " s";
    EXPECT_LE(std::abs(at - expected), kSampleRate / 1000)
        << "the event at " << event << " s, the sound at " << double(at) / kSampleRate << " s";
    // Nothing was heard before the first chop.
    if (std::string(e.sound) == "chop") {
      for (long i = 0; i < expected; ++i)
        ASSERT_EQ(wav.samples[size_t(i)], 0) << "at " << double(i) / kSampleRate << " s";
    }
  }
}

TEST_F(KaleSound, TheSoundSwitchSilencesTheMixAndIsStored) {
  const double seconds = 2.5;
  // A tap on the switch in the screen's top-right corner, before the bot's first chop.
  const std::string script = "0.3 click 1005 75\n";
  WavFile wav = Record("muted", script, seconds);
  ASSERT_EQ(wav.error, "");
  double chop = FirstFrameOf("muted", "MyGameManager.blueAIManager.chopCount", "1", seconds);
  ASSERT_GT(chop, 0.5);
  ASSERT_LT(chop, seconds - 0.2);
  for (int16_t s : wav.samples)
    ASSERT_EQ(s, 0);
  std::stringstream stored;
  stored << std::ifstream(dir / "settings.json").rdbuf();
  EXPECT_NE(stored.str().find("\"mute\": 1"), std::string::npos) << stored.str();
}

TEST_F(KaleSound, AWavFileThatCannotBeWrittenEndsTheRunInOneLine) {
  std::ostringstream args;
  args << "--screenshot " << dir / "x.png"
       << " --after 0.1 --audio-out " << dir / "no-such-folder" / "x.wav";
  EXPECT_EQ(UnderX("", args.str()), 5) << log;
  EXPECT_NE(log.find("kale: --audio-out: cannot write "), std::string::npos) << log;
}

// Playing on the wall clock, the loudspeaker gets the mix: SDL's disk driver stands in for a
// sound card and writes what the device plays to a file. The run is long enough for a loaded
// machine to reach the first chops.
TEST_F(KaleSound, InPlayTheAudioDeviceIsFedTheMix) {
  fs::path raw = dir / "device.raw";
  std::ostringstream prefix;
  prefix << "env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" << raw
         << " timeout --preserve-status -s TERM 15";
  ASSERT_EQ(UnderX(prefix.str(), "--level 1 --seed 1 --player bot"), 0) << log;
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Seconds of sound went out (silence while there was none), and some of it was the game's.
  EXPECT_GT(bytes.size(), size_t(kSampleRate));
  size_t loud = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, bytes.data() + i, 2);
    loud += std::abs(int(s)) > 1000;
  }
  EXPECT_GT(loud, 100u) << bytes.size() << " bytes";
}

TEST(KaleAudioOptions, TheWavIsWrittenOfScreenshotRunsOnlyAndTheHelpSaysSo) {
  struct Case {
    std::vector<std::string> args;
    const char* refusal;
  } cases[] = {
      {{"--screenshot", "a.png", "--after", "2", "--audio-out", "a.wav"}, ""},
      {{"--screenshot", "a.png", "--after", "2", "--script", "s.txt", "--audio-out", "a.wav"}, ""},
      {{"--audio-out", "a.wav"},
       "--audio-out records screenshot runs only (with --screenshot and --after)"},
      {{"--audio-out"}, "--audio-out needs a value"},
  };
  for (const Case& c : cases) {
    KaleOptions o;
    EXPECT_EQ(ParseKaleOptions(c.args, o), c.refusal) << ::testing::PrintToString(c.args);
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunKale({"--help"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("--audio-out FILE"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace kale::test
