// Hot reload: while the window runs, saving a content file reloads the app scene with the stored
// level, so a level designer sees an edit without restarting. The content folder is watched;
// once it has been quiet for kQuiet seconds after a save (editors write a file in several steps),
// the changed files, the app scene and the stored level are loaded first by a content library of
// their own (as the game loads them, without creating anything). Only when that load is clean is
// the running game's scene replaced; otherwise the game goes on as it was and the reason stays on
// screen, in one line, until a save that loads.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kale {

class FileWatch;
class World;

class HotReload {
 public:
  static constexpr double kQuiet = 0.1;  // seconds

  // Watches the world's content folder; null, with `error` saying why, when it cannot.
  static std::unique_ptr<HotReload> Start(World& world, std::string& error);
  ~HotReload();

  // Between frames, at `now` seconds on the wall clock: takes note of saved files and, once the
  // folder has been quiet long enough, reloads. True when the scene was replaced.
  bool Poll(double now);

  // Why the last reload was refused ("" after a good one): the line shown on screen.
  const std::string& error() const { return error_; }
  int reloads() const { return reloads_; }
  // Content files saved since the last reload or refusal, waiting for the folder to settle.
  const std::vector<std::filesystem::path>& pending() const { return pending_; }

 private:
  HotReload(World& world, std::unique_ptr<FileWatch> watch);
  // "" when the saved files and the scene they feed load cleanly; else the first error.
  std::string Check() const;

  World* world_;
  std::unique_ptr<FileWatch> watch_;
  std::vector<std::filesystem::path> pending_;
  double firstChange_ = 0;
  double lastChange_ = 0;
  std::string error_;
  int reloads_ = 0;
};

}  // namespace kale
