/*
 * Builds each level's navigation mesh in a throwaway world and either stores its bytes under nav/
 * or compares them with the bytes stored there. BakeLevels and CheckBakes share one path:
 * LevelNumbers picks the levels, BakeOf makes the bytes and BakeFile says where they belong.
 * BakeOf tells a level that does not load apart from one with nothing to bake, and its two callers
 * treat these cases differently.
 */
#include "apps/check/bake.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/log.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "vocabulary/enums.h"

namespace kale::check {

namespace fs = std::filesystem;

namespace {

// Level 12 gives content/nav/12.nav. BakeLevels compares file stems with the same std::to_string
// form when it removes leftovers, so the two must change together.
fs::path BakeFile(const fs::path& content, int level) {
  return content / "nav" / (std::to_string(level) + ".nav");
}

// The level loaded as the game loads it (the app scene with the level stored), its mesh built
// at run time on the first frame; the bake of that mesh, or empty with `why`: with `failed`
// when the level does not load, else when it has nothing to bake (nothing walkable, a ramp).
std::vector<uint8_t> BakeOf(const fs::path& content, int level, std::string& why, bool& failed) {
  // Set before the early returns, so that both failed loads leave it true. Once it is false, an
  // empty result means there was nothing to bake.
  failed = true;
  LogCapture quiet;
  WorldConfig config;
  config.contentRoot = content;
  config.draws = false;
  World world(config);
  world.input().SetScreenSize(1080, 1920);
  // The scene load gets no level number, so the stored setting must be in place before it.
  world.settings().SetInt(kLevelKey, level);
  NavMeshWorld& nav = world.GetService<NavMeshWorld>();
  // With bakes in use the mesh could come from the nav file itself, and CheckBakes would compare
  // that file with its own content.
  nav.SetUseBakes(false);
  if (!world.LoadSceneNow("1")) {
    why = "the app scene does not load";
    return {};
  }
  const GameManager* loader = world.FindObjectOfType<GameManager>();
  // The scene can load and still hold no level or another one, whose mesh would then be stored
  // under this number.
  if (!loader || !loader->level || loader->currentLevel != level) {
    why = "the app scene does not load level " + std::to_string(level);
    return {};
  }
  world.Tick(1.0 / 60);
  failed = false;
  return nav.Bake(why);
}

}  // namespace

std::vector<int> LevelNumbers(const fs::path& content) {
  std::vector<int> levels;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(content / "levels", ec)) {
    std::string stem = entry.path().stem().string();
    // Six digits at most keep std::stoi within an int: 999999 fits, and a longer name is passed
    // over instead of throwing.
    if (entry.path().extension() != ".json" || stem.empty() || stem.size() > 6 ||
        !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    levels.push_back(std::stoi(stem));
  }
  std::sort(levels.begin(), levels.end());
  return levels;
}

int BakeLevels(const fs::path& content, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(content / "nav", ec);
  int failed = 0;
  std::vector<int> levels = LevelNumbers(content);
  for (int level : levels) {
    std::string why;
    bool broken = false;
    std::vector<uint8_t> bytes = BakeOf(content, level, why, broken);
    fs::path file = BakeFile(content, level);
    if (bytes.empty()) {
      fs::remove(file, ec);  // built at run time, as without a bake
      if (broken) {
        err << "kale-check: level " << level << " not baked: " << why << "\n";
        ++failed;
      } else {
        out << file.string() << ": none, " << why << "\n";
      }
      continue;
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that did not open stays failed through the write, so this one test covers the open
    // too.
    if (!f) {
      err << "kale-check: cannot write " << file.string() << "\n";
      ++failed;
      continue;
    }
    out << file.string() << ": " << bytes.size() << " bytes\n";
  }
  // A bake of a level that is gone would only be scanned for nothing.
  for (const auto& entry : fs::directory_iterator(content / "nav", ec)) {
    std::string stem = entry.path().stem().string();
    // `levels` also holds the levels that failed above, so this finds only files without a level.
    // Stems are compared as text: 01.nav goes even when level 1 exists.
    bool known = std::any_of(levels.begin(), levels.end(),
                             [&](int level) { return std::to_string(level) == stem; });
    if (entry.path().extension() == ".nav" && !known) {
      fs::remove(entry.path(), ec);
      out << entry.path().string() << ": removed, no such level\n";
    }
  }
  return failed ? 1 : 0;
}

std::vector<Problem> CheckBakes(const fs::path& content) {
  std::vector<Problem> problems;
  std::error_code ec;
  if (!fs::is_directory(content / "nav", ec)) return problems;
  for (int level : LevelNumbers(content)) {
    fs::path file = BakeFile(content, level);
    std::string why;
    bool broken = false;
    std::vector<uint8_t> now = BakeOf(content, level, why, broken);
    if (broken) continue;  // the level's own file answers for that
    const std::string name = "level " + std::to_string(level);
    std::ifstream in(file, std::ios::binary);
    // A missing file is a problem only when the level has something to bake, because BakeLevels
    // leaves no file for the others.
    if (!in) {
      if (!now.empty())
        problems.push_back({file.string(), "", "missing: " + name + " has no bake; run ./x bake"});
      continue;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> baked((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (now.empty())
      problems.push_back({file.string(), "",
                          name + " has nothing to bake (" + why + "): run ./x bake to remove it"});
    else if (now != baked)
      problems.push_back({file.string(), "",
                          "stale: " + name +
                              "'s navigation mesh is no longer what it holds, so a first visit "
                              "builds it at run time; run ./x bake"});
  }
  return problems;
}

}  // namespace kale::check
