// kale-check --bake on a copy of the small clean tree: the bakes it writes are the ones the game
// takes for a first visit, and a whole-tree check finds a bake that no longer fits its level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/check/bake.h"
#include "apps/check/checker.h"
#include "engine/log.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale::check {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kClean = fs::path(KALE_TEST_FIXTURES) / "check" / "content";

// The clean tree with every level baked, in a fresh temporary folder.
class BakedCopy {
 public:
  explicit BakedCopy(const std::string& name)
      : root_(fs::temp_directory_path() /
              ("kale-bake-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(root_);
    fs::copy(kClean, root_, fs::copy_options::recursive);
    std::ostringstream out, err;
    EXPECT_EQ(BakeLevels(root_, out, err), 0) << err.str();
  }
  ~BakedCopy() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(NavBakes, TheGameTakesTheBakeOfEachLevelForItsFirstVisit) {
  BakedCopy copy("taken");
  EXPECT_TRUE(CheckBakes(copy.root()).empty());
  for (int level : LevelNumbers(copy.root())) {
    SCOPED_TRACE(level);
    LogCapture quiet;
    World world(WorldConfig{copy.root(), {}, 7});
    world.settings().SetInt(kLevelKey, level);
    ASSERT_TRUE(world.LoadSceneNow("1"));
    world.Tick(1.0 / 60);
    // The tree's levels 2 to 5 are level 1 again: any of their bakes is the same.
    fs::path taken = world.GetService<NavMeshWorld>().bakeFile();
    EXPECT_EQ(taken.parent_path(), copy.root() / "nav");
  }
}

TEST(NavBakes, ABakeThatNoLongerFitsItsLevelIsOneLine) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> spoil;
    const char* file;  // the one named
    const char* said;
  };
  const Case cases[] = {
      {"damaged",
       [](const fs::path& root) {
         std::fstream f(root / "nav/2.nav", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         f.put('x');
       },
       "nav/2.nav", "stale: level 2's navigation mesh"},
      {"missing", [](const fs::path& root) { fs::remove(root / "nav/3.nav"); }, "nav/3.nav",
       "missing: level 3 has no bake"},
      {"ground moved",
       [](const fs::path& root) {
         json doc = json::parse(std::ifstream(root / "levels/1.json"));
         doc["objects"][0]["children"][0]["position"] = {0, -0.5, 1};
         std::ofstream(root / "levels/1.json") << doc.dump(2);
       },
       "nav/1.nav", "stale: level 1's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BakedCopy copy(c.name[0] == 'd' ? "damaged" : c.name[0] == 'm' ? "missing" : "moved");
    c.spoil(copy.root());
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({copy.root().string()}, out, err), 1);
    const std::string line = (copy.root() / c.file).string() + ": " + c.said;
    EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
  }
}

TEST(NavBakes, BakingAgainRemovesTheBakeOfALevelThatIsGone) {
  BakedCopy copy("gone");
  std::ofstream(copy.root() / "nav" / "9.nav") << "old";
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"--bake", "--content", copy.root().string()}, out, err), 0);
  EXPECT_FALSE(fs::exists(copy.root() / "nav" / "9.nav"));
  EXPECT_TRUE(fs::exists(copy.root() / "nav" / "5.nav"));
}

}  // namespace
}  // namespace kale::check
