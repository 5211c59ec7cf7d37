// One way of making the game's world from the options both apps share, and of loading its first
// scene: the seed, the stored settings (the given file, the user's, or a fresh one that goes
// away with the run), the content folder, the scene file, the stand-in social SDK, and the level
// to start from, stored as the game stores it so that a won match moves on from there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kale {

class World;

struct WorldSetup {
  uint64_t seed = 1;
  // The stored settings file; empty: a fresh file for the run (with `defaultSettings` false) or
  // settings kept in memory only (a replay's).
  std::string settings;
  bool memorySettings = false;
  std::string content;  // empty: the project's content folder
  std::string scene;    // the app scene "1" from this file instead of the content's
  bool socialSdkOk = true;
  bool draws = true;  // false when nothing draws the frames (the headless runner)
  std::optional<int> level;
  // Stored values set before the first scene loads (a replay's starting settings).
  std::map<std::string, int> storedValues;
  int screenWidth = 1080, screenHeight = 1920;
};

// A world and the fresh settings folder it may use, which goes away with it.
class AppWorld {
 public:
  explicit AppWorld(const WorldSetup& setup);
  ~AppWorld();
  AppWorld(const AppWorld&) = delete;
  AppWorld& operator=(const AppWorld&) = delete;
  World& world() { return *world_; }

 private:
  std::filesystem::path temp_;
  std::unique_ptr<World> world_;
};

// Loads the app scene "1" now. "" when it loaded with its level, or the one line that says why
// not (the last error logged, or "--level 7: level template \"7\" is missing" when the level
// asked for is not the one loaded). What else the load logged passes through.
// `measure(false)` and `measure(true)` are called just before and after the load.
std::string LoadAppScene(World& world, std::optional<int> level,
                         const std::function<void(bool done)>& measure = {});

// Why the level that the scene's loader copied is not the one asked for (`wanted`), or "" when it
// is, or when the scene has no level loader (as in test scenes). `lastError` is the last error
// logged while loading.
std::string LevelProblem(World& world, std::optional<int> wanted, const std::string& lastError);

}  // namespace kale
