// Stored settings: integers by key, kept in one JSON file. Saves are atomic; a damaged file
// reads as empty with one warning.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kale {

class Settings {
 public:
  Settings() = default;
  // Reads `path` now; a missing file reads as empty.
  explicit Settings(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  int GetInt(const std::string& key, int fallback = 0) const;
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  void SetInt(const std::string& key, int value) { values_[key] = value; }
  // Writes a temporary file beside the target, flushes it and renames it over the target.
  // Returns false (and logs) when the file cannot be written.
  bool Save() const;
  // Removes every key, in memory and on disk.
  void EraseAll();

  // The default file: $XDG_DATA_HOME/kale/settings.json, or ~/.local/share/kale/settings.json.
  static std::filesystem::path DefaultPath();

 private:
  void Read();

  std::filesystem::path path_;
  std::map<std::string, int> values_;
};

}  // namespace kale
