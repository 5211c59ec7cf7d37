// Hot reload: a saved content file reloads the scene; one that does not load keeps the game as it
// was and shows why. Each test edits its own copy of the content folder.
#include "apps/kale/hot_reload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/window/renderer.h"
#include "engine/window/window.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "tests/apps/kale/under_x.h"
#include "vocabulary/enums.h"

namespace kale::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rewrites a content file's JSON, as an editor saves it: written beside, renamed over.
void Edit(const fs::path& file, const std::function<void(nlohmann::json&)>& change) {
  nlohmann::json doc = nlohmann::json::parse(ReadFile(file));
  change(doc);
  std::ofstream(file.string() + ".tmp") << doc.dump(2);
  fs::rename(file.string() + ".tmp", file);
}

class HotReloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    content =
        fs::temp_directory_path() / ("kale-reload-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(content);
    fs::copy(KALE_CONTENT_DIR, content, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(content); }

  void Start() {
    WorldConfig config;
    config.contentRoot = content;
    world = std::make_unique<World>(config);
    world->settings().SetInt(kLevelKey, 1);
    ASSERT_TRUE(world->LoadSceneNow("1"));
    manager = world->FindObjectOfType<GameManager>()->gameObject().ref();
    std::string error;
    reload = HotReload::Start(*world, error);
    ASSERT_TRUE(reload) << error;
  }
  // Polls at `now` and a moment later, once the folder has been quiet long enough.
  bool PollSettled(double now) {
    EXPECT_FALSE(reload->Poll(now)) << "reloaded before the folder was quiet";
    return reload->Poll(now + HotReload::kQuiet + 0.001);
  }
  void RenameLevel(const std::string& name) {
    Edit(content / "levels" / "1.json", [&](nlohmann::json& d) { d["objects"][0]["name"] = name; });
  }

  fs::path content;
  std::unique_ptr<World> world;
  std::unique_ptr<HotReload> reload;
  ObjectRef manager;  // of the scene as first loaded
};

TEST_F(HotReloadTest, ASavedLevelReloadsTheSceneWithTheStoredLevelOnceTheFolderIsQuiet) {
  Start();
  world->Tick(1.0 / 60);
  RenameLevel("EditedLevel");
  EXPECT_FALSE(reload->Poll(5.0));
  EXPECT_EQ(reload->pending().size(), 1u);
  EXPECT_FALSE(reload->Poll(5.0 + HotReload::kQuiet / 2));
  EXPECT_TRUE(reload->Poll(5.0 + HotReload::kQuiet + 0.001));
  EXPECT_EQ(reload->reloads(), 1);
  EXPECT_EQ(reload->error(), "");
  EXPECT_FALSE(manager) << "the old scene is gone";
  ASSERT_NE(world->FindByName("EditedLevel"), nullptr);
  EXPECT_EQ(world->FindByName("Level1"), nullptr);
  EXPECT_EQ(world->FindObjectOfType<GameManager>()->currentLevel, 1);
  // The new scene plays.
  world->Tick(1.0 / 60);
  EXPECT_FALSE(reload->Poll(10.0));
}

struct BrokenSave {
  const char* name;
  const char* file;  // under the content folder
  std::function<void(const fs::path& file)> save;
  const char* reason;  // part of the line shown
};

void PrintTo(const BrokenSave& c, std::ostream* os) {
  *os << c.name;
}

class HotReloadRefusals : public HotReloadTest, public ::testing::WithParamInterface<BrokenSave> {};

// A save that does not load leaves the game as it was, and says why in one line (naming the
// file) until a save that loads.
TEST_P(HotReloadRefusals, KeepTheGameAndShowWhyUntilTheNextGoodSave) {
  Start();
  const BrokenSave& c = GetParam();
  fs::path file = content / c.file;
  std::string good = ReadFile(file);
  int scenes = world->scenesLoaded();
  c.save(file);
  EXPECT_FALSE(PollSettled(1.0));
  EXPECT_TRUE(manager) << "the running scene was replaced";
  EXPECT_EQ(world->scenesLoaded(), scenes);
  EXPECT_NE(reload->error().find(c.file), std::string::npos) << reload->error();
  EXPECT_NE(reload->error().find(c.reason), std::string::npos) << reload->error();
  EXPECT_EQ(reload->error().find('\n'), std::string::npos) << reload->error();
  world->Tick(1.0 / 60);
  // The game goes on, and the line stays through saves of other files that do not load either.
  EXPECT_TRUE(manager);
  std::string line = reload->error();
  std::ofstream(content / "levels" / "2.json") << "[";
  EXPECT_FALSE(PollSettled(2.0));
  EXPECT_NE(reload->error(), "");
  fs::copy_file(KALE_CONTENT_DIR "/levels/2.json", content / "levels" / "2.json",
                fs::copy_options::overwrite_existing);
  // Saved right again: the scene reloads and the line goes.
  std::ofstream(file) << good;
  EXPECT_TRUE(PollSettled(3.0));
  EXPECT_EQ(reload->error(), "");
  EXPECT_FALSE(manager);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, HotReloadRefusals,
    ::testing::Values(BrokenSave{"LevelCutShort", "levels/1.json",
                                 [](const fs::path& f) {
                                   std::string text = ReadFile(f);
                                   std::ofstream(f) << text.substr(0, text.size() / 2);
                                 },
                                 "levels/1.json"},
                      BrokenSave{"PrefabWithAnUnknownComponent", "prefabs/tower.json",
                                 [](const fs::path& f) {
                                   Edit(f, [](nlohmann::json& d) {
                                     d["objects"][0]["components"][0]["type"] = "NoSuchThing";
                                   });
                                 },
                                 "NoSuchThing"},
                      BrokenSave{"StoredLevelRemoved", "levels/1.json",
                                 [](const fs::path& f) { fs::remove(f); }, "levels/1"},
                      BrokenSave{"SceneWithoutObjects", "scenes/1.json",
                                 [](const fs::path& f) { std::ofstream(f) << "{}"; }, "objects"},
                      BrokenSave{"MaterialsWithABadColour", "materials.json",
                                 [](const fs::path& f) {
                                   Edit(f, [](nlohmann::json& d) {
                                     for (auto& [name, m] : d["materials"].items())
                                       m["color"] = "purple";
                                   });
                                 },
                                 "color"}),
    [](const ::testing::TestParamInfo<BrokenSave>& info) { return std::string(info.param.name); });

TEST_F(HotReloadTest, EditorsBackupsAndSwapFilesAreNotContent) {
  Start();
  std::ofstream(content / "levels" / "1.json~") << "{";
  std::ofstream(content / "levels" / ".1.json.swp") << "{";
  std::ofstream(content / "levels" / "4913") << "";
  EXPECT_FALSE(PollSettled(1.0));
  EXPECT_TRUE(reload->pending().empty());
  EXPECT_EQ(reload->error(), "");
  EXPECT_TRUE(manager);
}

TEST_F(HotReloadTest, SavesInQuickSuccessionReloadOnceAfterTheLast) {
  Start();
  RenameLevel("First");
  EXPECT_FALSE(reload->Poll(1.0));
  RenameLevel("Second");
  EXPECT_FALSE(reload->Poll(1.0 + HotReload::kQuiet * 0.9));
  EXPECT_FALSE(reload->Poll(1.0 + HotReload::kQuiet * 1.5))
      << "reloaded before the last save settled";
  EXPECT_TRUE(reload->Poll(1.0 + HotReload::kQuiet * 2));
  EXPECT_EQ(reload->reloads(), 1);
  EXPECT_NE(world->FindByName("Second"), nullptr);
}

// On screen: the refusal's line across the foot of the picture, in red.
TEST_F(HotReloadTest, TheRefusalIsShownAcrossTheFootOfTheScreen) {
  KALE_RUN_UNDER_X();
  Start();
  WindowConfig config;
  config.hidden = true;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(config, error);
  ASSERT_TRUE(window) << error;
  std::unique_ptr<Renderer> renderer = Renderer::Create(error);
  ASSERT_TRUE(renderer) << error;
  std::ofstream(content / "levels" / "1.json") << "{\"objects\": [";
  EXPECT_FALSE(PollSettled(1.0));
  ASSERT_NE(reload->error(), "");
  int w = window->drawableWidth(), h = window->drawableHeight();
  // Dark red pixels in the lowest fifth of the screen, with and without the line.
  auto redAtTheFoot = [&](const std::string& notice) {
    world->Tick(1.0 / 60);
    FrameOverlay overlay;
    overlay.notice = notice;
    renderer->Draw(*world, w, h, overlay);
    std::vector<uint8_t> rgb = renderer->ReadPixels();
    int red = 0;
    for (int y = h * 4 / 5; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        red += p[0] > 90 && p[1] < 50 && p[2] < 50;
      }
    return red;
  };
  int without = redAtTheFoot("");
  int with = redAtTheFoot(reload->error());
  EXPECT_GT(with, without + w * h / 100) << "with " << with << ", without " << without;
}

}  // namespace
}  // namespace kale::test
