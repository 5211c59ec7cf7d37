// Stored settings: integers by key, kept in one JSON file. Saves are atomic; a missing file reads
// as empty; a damaged file reads as empty with one warning (a file with some bad values loses
// only those), and is kept beside as FILE.damaged before the first save replaces it. A file that
// exists but cannot be read, or is no plain file (a folder, a pipe, a device), is never read
// nor replaced: the game warns once and plays without saving.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kale {

// The player's own preferences are stored beside the game's level: the sound switched off (1)
// or on (0, or no key). Stand-ins of outside SDKs keep their switches to themselves.
inline constexpr const char* kMuteKey = "mute";

class Settings {
 public:
  Settings();
  // Reads `path` now; a missing file reads as empty.
  explicit Settings(std::filesystem::path path);
  // Writes what was asked of SaveInBackground first.
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  const std::filesystem::path& path() const { return path_; }

  int GetInt(const std::string& key, int fallback = 0) const;
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  void SetInt(const std::string& key, int value);
  // Every stored value by key (a replay keeps those its run started from).
  const std::map<std::string, int>& values() const { return values_; }
  // Writes a temporary file of its own beside the target, flushes it and renames it over the
  // target, then flushes the folder. Through a symbolic link the file it names is replaced; the
  // file keeps its permissions. Returns false (and logs) when the file cannot be written, and
  // when saving is off for an unreadable file. A save during play allocates nothing: the file's
  // names are made with the settings, its text is written into a kept buffer.
  // A save asked for in the background before it is written first.
  bool Save() const;
  // The same save, made by a thread of the settings' own: the frame that asks only puts the
  // text together (allocating nothing), and never waits on the disk, whose flushes cost a
  // fraction of a millisecond on a desktop and more on a phone's flash. A save asked for while
  // another still waits to be written replaces it. The file is written by the time Flush or
  // Save returns, or the settings are destroyed; a failure is logged as Save logs it.
  void SaveInBackground();
  // Waits until every save asked for in the background is written.
  void Flush() const;
  // False when the file could not be read, and will not be written.
  bool saving() const { return saving_; }
  // Removes every key, in memory and on disk.
  void EraseAll();

  // The default file: $XDG_DATA_HOME/kale/settings.json, or ~/.local/share/kale/settings.json.
  static std::filesystem::path DefaultPath();

 private:
  void Read();
  void MakeRoom();
  void FormatText() const;
  // Writes `text` to the file; `temporary` holds the temporary file's name. One at a time.
  bool Write(const std::string& text, std::string& temporary) const;
  struct Writer;

  std::filesystem::path path_;
  std::map<std::string, int> values_;
  // Entries made ahead, taken by a key set for the first time during play.
  std::vector<std::map<std::string, int>::node_type> spare_;
  // Where a save writes when the file is no link: the folder and the temporary file's pattern.
  std::filesystem::path folder_;
  std::string pattern_;
  mutable std::string temporary_;  // the pattern, filled in by the save
  mutable std::string text_;       // the file's text, made by the save
  bool saving_ = true;
  mutable bool keepDamaged_ = false;  // the file read was damaged: copy it aside before saving
  std::unique_ptr<Writer> writer_;    // the background saves; none in memory only, or not saving
};

}  // namespace kale
