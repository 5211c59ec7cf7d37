/*
 * Builds a World from the shared options, then loads its first scene and reduces any failure to
 * one line of text. The AppWorld constructor does everything that must precede the load: settings,
 * content root, scene file and level. LoadAppScene then loads and hands the last error to
 * LevelProblem, which checks the level the scene ended up with.
 */
#include "apps/common/world_setup.h"

#include <unistd.h>

#include <vector>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/packages/social_sdk.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "vocabulary/enums.h"

namespace kale {

AppWorld::AppWorld(const WorldSetup& setup) {
  WorldConfig config;
  config.seed = setup.seed;
  config.draws = setup.draws;
  if (!setup.settings.empty()) {
    config.settingsFile = setup.settings;
  } else if (!setup.memorySettings) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kale-sim-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so it needs the mutable buffer; if it fails, temp_ stays
    // empty and the destructor removes nothing.
    if (char* dir = ::mkdtemp(pattern.data())) temp_ = dir;
    config.settingsFile = temp_.empty() ? "" : temp_ / "settings.json";
  }
  if (!setup.content.empty()) config.contentRoot = setup.content;
  world_ = std::make_unique<World>(config);
  World& world = *world_;
  world.GetService<SocialSdk>().SetInitSucceeds(setup.socialSdkOk);
  world.input().SetScreenSize(setup.screenWidth, setup.screenHeight);
  if (!setup.scene.empty()) world.SetSceneFile("1", setup.scene);
  for (const auto& [key, value] : setup.storedValues)
    world.settings().SetInt(key, value);
  // Comes after the stored values, so an explicit level overrides one under the same key.
  if (setup.level) world.settings().SetInt(kLevelKey, *setup.level);
}

AppWorld::~AppWorld() {
  // The world goes before its settings folder; members would otherwise be destroyed only after
  // this body, with the folder already deleted.
  world_.reset();
  std::error_code ec;
  if (!temp_.empty()) std::filesystem::remove_all(temp_, ec);
}

std::string LevelProblem(World& world, std::optional<int> wanted, const std::string& lastError) {
  const GameManager* loader = world.FindObjectOfType<GameManager>();
  if (!loader) return "";
  std::string why = lastError;
  if (!loader->level) return why.empty() ? "the level cannot be loaded" : why;
  if (wanted && *wanted != loader->currentLevel) {
    // The game would go on with level 1; the run asked for this level, and stops.
    const std::string fallback = "; loading level 1 instead";
    // For level 7, "X; loading level 1 instead" becomes "--level 7: X".
    if (why.ends_with(fallback)) why.resize(why.size() - fallback.size());
    return "--level " + std::to_string(*wanted) + ": " +
           (why.empty() ? "the level cannot be loaded" : why);
  }
  return "";
}

std::string LoadAppScene(World& world, std::optional<int> level,
                         const std::function<void(bool done)>& measure) {
  std::vector<LogEntry> logged;
  bool loaded;
  {
    LogCapture capture;
    if (measure) measure(false);
    loaded = world.LoadSceneNow(GetContentResolver().appScene);
    if (measure) measure(true);
    // Copied out because the capture ends with this block, before the entries are logged again
    // below.
    logged = capture.entries();
  }
  std::string lastError;
  for (const auto& e : logged)
    if (e.level == LogLevel::Error) lastError = e.text;
  std::string problem = loaded           ? LevelProblem(world, level, lastError)
                        : logged.empty() ? "cannot load the scene"
                                         : logged.back().text;
  if (!problem.empty()) return problem;
  for (const auto& e : logged)
    LogLine(e.level, e.text);
  return "";
}

}  // namespace kale
