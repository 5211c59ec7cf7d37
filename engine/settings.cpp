#include "engine/settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "engine/log.h"

namespace kale {

Settings::Settings(std::filesystem::path path) : path_(std::move(path)) {
  Read();
}

void Settings::Read() {
  values_.clear();
  if (path_.empty()) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;  // never saved yet
  std::stringstream text;
  text << in.rdbuf();
  auto doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  bool damaged = !doc.is_object();
  std::map<std::string, int> read;
  if (!damaged) {
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const auto& v = it.value();
      if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<int>::min() ||
          v.get<int64_t>() > std::numeric_limits<int>::max()) {
        damaged = true;
        break;
      }
      read[it.key()] = v.get<int>();
    }
  }
  if (damaged) {
    LogWarning("stored settings in ", path_.string(), " are damaged; starting from empty settings");
    return;
  }
  values_ = std::move(read);
}

int Settings::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

bool Settings::Save() const {
  if (path_.empty()) return true;  // settings kept in memory only
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_)
    doc[key] = value;
  std::string text = doc.dump(2) + "\n";

  std::filesystem::path tmp = path_;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogError("cannot save stored settings to ", tmp.string());
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    LogError("cannot save stored settings to ", path_.string());
  }
  return ok;
}

void Settings::EraseAll() {
  values_.clear();
  Save();
}

std::filesystem::path Settings::DefaultPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "kale" / "settings.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "kale" / "settings.json";
  return "kale-settings.json";
}

}  // namespace kale
