#include "apps/kale/hot_reload.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/file_watch.h"
#include "engine/log.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "vocabulary/enums.h"

namespace kale {

namespace {

// What the game reads from the content folder: JSON files. Editors' backups, swap files and
// probes (".x.json.swp", "x.json~", "4913") are not content.
bool IsContent(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  return file.extension() == ".json" && !name.empty() && name[0] != '.';
}

// Files of scenes, levels and prefabs hold objects: they load whole as the game loads them.
bool HoldsObjects(const std::filesystem::path& content, const std::filesystem::path& file) {
  std::filesystem::path relative = file.lexically_relative(content);
  std::string top = relative.empty() ? "" : relative.begin()->string();
  return top == "scenes" || top == "levels" || top == "prefabs";
}

// The load of the app scene in `world`, as the window does it at start: "" or the first error.
std::string LoadAppScene(World& world, int level) {
  world.settings().SetInt(kLevelKey, level);
  LogCapture capture;
  bool loaded = world.LoadSceneNow(GetContentResolver().appScene);
  for (const LogEntry& e : capture.entries())
    if (e.level == LogLevel::Error) return e.text;
  if (!loaded) return "the app scene cannot be loaded";
  const GameManager* manager = world.FindObjectOfType<GameManager>();
  if (manager && !manager->level) return "level " + std::to_string(level) + " cannot be loaded";
  return "";
}

}  // namespace

HotReload::HotReload(World& world, std::unique_ptr<FileWatch> watch)
    : world_(&world), watch_(std::move(watch)) {}

HotReload::~HotReload() = default;

std::unique_ptr<HotReload> HotReload::Start(World& world, std::string& error) {
  std::unique_ptr<FileWatch> watch = FileWatch::Open(world.content().root(), error);
  if (!watch) return nullptr;
  return std::unique_ptr<HotReload>(new HotReload(world, std::move(watch)));
}

bool HotReload::Poll(double now) {
  for (const std::filesystem::path& file : watch_->Changes()) {
    if (!IsContent(file)) continue;
    if (pending_.empty()) firstChange_ = now;
    if (std::find(pending_.begin(), pending_.end(), file) == pending_.end())
      pending_.push_back(file);
    lastChange_ = now;
  }
  if (pending_.empty() || now - lastChange_ < kQuiet) return false;
  auto started = std::chrono::steady_clock::now();
  std::string why = Check();
  std::string saved = pending_.front().lexically_relative(world_->content().root()).string();
  if (pending_.size() > 1) saved += " and " + std::to_string(pending_.size() - 1) + " more";
  pending_.clear();
  if (!why.empty()) {
    if (why != error_) LogLine(LogLevel::Error, "hot reload refused: " + why);
    error_ = why;
    return false;
  }
  error_.clear();
  // The running world reads every file afresh: nothing cached from before the save is kept.
  world_->content().SetRoot(world_->content().root());
  std::string failed = LoadAppScene(*world_, world_->settings().GetInt(kLevelKey, 1));
  if (!failed.empty()) {
    error_ = failed;
    return false;
  }
  ++reloads_;
  // How long after the first save the new scene stands, for whoever tunes kQuiet.
  double took = now - firstChange_ +
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  LogLine(LogLevel::Info, "hot reload: " + saved + " saved, scene reloaded " +
                              std::to_string(int(took * 1000 + 0.5)) + " ms later");
  return true;
}

std::string HotReload::Check() const {
  const std::filesystem::path& root = world_->content().root();
  // Each saved file on its own first, for the most precise line.
  for (const std::filesystem::path& file : pending_) {
    std::ifstream in(file);
    if (!in) continue;  // removed: the scene's load below says whether anything needed it
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    if (std::string why = ContentLibrary::ParseJson(text.str(), doc); !why.empty())
      return file.string() + ": " + why;
    if (HoldsObjects(root, file)) {
      ContentLibrary library(root);
      if (std::string why = library.LoadFile(file).error; !why.empty()) return why;
    }
  }
  // Then the app scene and the stored level as the game loads them, prefabs, controllers and
  // materials included, read afresh by a library of their own (nothing is created).
  ContentLibrary library(root);
  if (std::string why = library.LoadFile(root / "scenes" / "1.json").error; !why.empty())
    return why;
  int level = world_->settings().GetInt(kLevelKey, 1);
  if (std::string why = library.LoadTemplate("levels/" + std::to_string(level)).error; !why.empty())
    return why;
  return "";
}

}  // namespace kale
