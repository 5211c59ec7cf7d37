// The sounds file: recipes checked when content names a sound, and sounds as field values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/sound.h"
#include "engine/audio/sound_cue.h"
#include "engine/probes.h"
#include "engine/world.h"

namespace kale::test {
namespace {

WorldConfig FixtureContent() {
  WorldConfig config;
  config.contentRoot = std::filesystem::path(KALE_TEST_FIXTURES) / "audio";
  return config;
}

// The fields are pasted in right after the component's type, so a non-empty argument must begin
// with a comma, as in `, "sound": "gong"`.
std::string HornScene(const std::string& cueFields) {
  return R"({"objects": [{"name": "Horn", "components": [{"type": "SoundCue")" + cueFields +
         "}]}]}";
}

TEST(SoundsFile, ContentNamingAMissingSoundIsRefusedWithTheFieldNamed) {
  struct Case {
    const char* fields;
    const char* reason;
  };
  // One name that the sounds file lacks, and one value that is not a name at all.
  std::vector<Case> cases{
      {R"(, "sound": "gong")", "no sound named \"gong\""},
      {R"(, "sound": 7)", "expected a sound name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    World world{FixtureContent()};
    auto loaded = world.content().LoadText(HornScene(c.fields), "level.json");
    EXPECT_FALSE(loaded.value);
    // The message leads to the exact place: the file, then the object, its component and the
    // field.
    EXPECT_NE(loaded.error.find("level.json: Horn/SoundCue.sound: "), std::string::npos)
        << loaded.error;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
  }
}

TEST(SoundsFile, AnAuthoredSoundProbesByNameAndSetTakesANameOrNone) {
  World world{FixtureContent()};
  auto loaded = world.content().LoadText(HornScene(R"(, "sound": "beep")"), "level.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  world.Copy(loaded.value);
  auto* cue = world.FindByName("Horn")->GetComponent<SoundCue>();
  // The field already holds the resolved sound after loading, so its recipe can be read without a
  // lookup by name.
  ASSERT_TRUE(cue->sound);
  EXPECT_EQ(cue->sound.def()->volume, 0.5f);
  // The probe path names the object after #, then the component and the field. The value reads
  // back as the sound's name, the same form that Assign takes.
  EXPECT_EQ(Evaluate(world, "#Horn/SoundCue.sound").text, "beep");
  EXPECT_TRUE(Assign(world, "#Horn/SoundCue.sound", "tone").ok);
  EXPECT_EQ(cue->sound.name(), "tone");
  EXPECT_FALSE(Assign(world, "#Horn/SoundCue.sound", "gong").ok);
  // A refused name leaves the earlier sound in place; the field is not emptied by a failed
  // assignment.
  EXPECT_EQ(cue->sound.name(), "tone");
  // The word none clears the field and is accepted, unlike an unknown name.
  EXPECT_TRUE(Assign(world, "#Horn/SoundCue.sound", "none").ok);
  EXPECT_FALSE(cue->sound);
}

TEST(SoundsFile, ADamagedSoundsFileRefusesTheContentThatNamesIt) {
  struct Case {
    std::string file;
    const char* reason;
  };
  // A valid recipe for the cases whose damage lies elsewhere, in the rumbles or the distance, so
  // that the beep itself cannot be what is refused.
  const std::string beep = R"("beep": {"layers": [{"wave": "sine", "length": 0.1}]})";
  // Each file is damaged in one way, paired with a part of the message it must give. Layers are
  // counted from 1 in messages. Some limits join two values: a start of 4 with a length of 3 ends
  // at 7 s, past the 5 s limit, and an attack of 0.2 does not fit in a length of 0.1.
  std::vector<Case> cases{
      {R"({"noises": {}})", "expected {\"sounds\""},
      {R"({"sounds": {"beep": {"layers": []}}})", "sound \"beep\": layers: expected a list of 1"},
      {R"({"sounds": {"beep": {"layers": [{"wave": "sine"}]}}})", "layer 1: needs a \"length\""},
      {R"({"sounds": {"beep": {"layers": [{"wave": "flute", "length": 0.1}]}}})",
       "layer 1: wave: expected one of sine"},
      {R"({"sounds": {"beep": {"layers": [{"wave": "sine", "length": 0.1, "freq": 5}]}}})",
       "layer 1: freq: 5 is outside 20 to 20000"},
      {R"({"sounds": {"beep": {"layers": [{"wave": "sine", "length": 0.1, "pitch": 3}]}}})",
       "layer 1: unknown key \"pitch\""},
      {R"({"sounds": {"beep": {"layers": [{"wave": "sine", "length": 0.1, "attack": 0.2}]}}})",
       "layer 1: attack: longer than the layer's length"},
      {R"({"sounds": {"beep": {"layers": [{"wave": "sine", "start": 4, "length": 3}]}}})",
       "layer 1: ends after 5 s"},
      {R"({"sounds": {"beep": {"voices": 0, "layers": [{"wave": "sine", "length": 0.1}]}}})",
       "sound \"beep\": voices: expected a whole number from 1 to 16"},
      {R"({"sounds": {"beep": {"volume": -1, "layers": [{"wave": "sine", "length": 0.1}]}}})",
       "sound \"beep\": volume: -1 is outside 0 to 4"},
      {(R"({"sounds": {)" + beep + R"(}, "rumbles": {"tap": {"strength": 2, "seconds": 0.1}}})"),
       "rumble \"tap\": strength: 2 is outside 0 to 1"},
      {(R"({"sounds": {)" + beep + R"(}, "distance": {"near": 30, "far": 10}})"),
       "distance: far must be beyond near"},
      {R"({"sounds": {"beep": )", "syntax error"},
  };
  // The process id keeps runs at the same time out of each other's folder.
  auto root =
      std::filesystem::temp_directory_path() / ("kale-sounds-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case starts from an empty folder, so no sounds file of the case before is left to be
    // read.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // world reads it.
    std::ofstream(root / "sounds.json") << c.file;
    WorldConfig config;
    config.contentRoot = root;
    World world{config};
    // The scene itself is sound; naming the beep is what brings in the sounds file, so the refusal
    // must carry that file's name and reason.
    auto loaded = world.content().LoadText(HornScene(R"(, "sound": "beep")"), "level.json");
    EXPECT_FALSE(loaded.value);
    EXPECT_NE(loaded.error.find("sounds.json"), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kale::test
