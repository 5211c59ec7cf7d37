#include "engine/settings.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.h"

namespace kale {

namespace {

// A settings file is a few lines; anything much larger is not one of ours.
constexpr off_t kLargestFile = 1 << 20;

std::string Reason(int error) {
  return std::strerror(error);
}

// Reads the whole of an open regular file; false on a read error.
bool ReadAll(int fd, std::string& text) {
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, size_t(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Copies a file whole, as plain reads and writes that go on after a signal (a library copy may
// give up when a signal interrupts it, leaving an empty copy behind). False, with errno set, on
// failure.
bool CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  std::string text;
  bool ok = ReadAll(in, text);
  ::close(in);
  if (!ok) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return false;
  ok = WriteAll(out, text) && ::fsync(out) == 0;
  int error = errno;
  ok = ::close(out) == 0 && ok;
  if (!ok) errno = error;
  return ok;
}

// A stored value is an integer within int; an unsigned one is compared as unsigned, since read
// as int64 it would wrap to a negative number.
bool ReadValue(const nlohmann::json& v, int& out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) return false;
  } else if (v.get<int64_t>() < std::numeric_limits<int>::min() ||
             v.get<int64_t>() > std::numeric_limits<int>::max()) {
    return false;
  }
  out = v.get<int>();
  return true;
}

}  // namespace

namespace {
constexpr int kSpareKeys = 8;
constexpr size_t kKeyRoom = 48;
constexpr size_t kTextRoom = 4096;
}  // namespace

// The thread that writes the background saves, and what it is handed. The text and the
// temporary file's name live in buffers made with the settings, so that asking allocates
// nothing; a save is handed over by swapping buffers.
struct Settings::Writer {
  std::mutex mutex;  // guards the fields below
  std::condition_variable wake, written;
  std::string text;      // the text of the save waiting to be written
  bool waiting = false;  // `text` holds a save not yet begun
  bool busy = false;     // a save is being written
  bool stop = false;
  std::mutex writing;  // one write of the file at a time, in the background or not
  std::thread thread;
};

Settings::Settings() {
  MakeRoom();
}

Settings::Settings(std::filesystem::path path) : path_(std::move(path)) {
  MakeRoom();
  Read();
  if (path_.empty() || !saving_) return;
  writer_ = std::make_unique<Writer>();
  writer_->text.reserve(kTextRoom);
  writer_->thread = std::thread([this] {
    Writer& w = *writer_;
    std::string text, temporary;
    text.reserve(kTextRoom);
    temporary.reserve(pattern_.size());
    std::unique_lock lock(w.mutex);
    while (true) {
      w.wake.wait(lock, [&] { return w.waiting || w.stop; });
      if (!w.waiting) return;
      text.swap(w.text);
      w.waiting = false;
      w.busy = true;
      lock.unlock();
      {
        std::lock_guard one(w.writing);
        Write(text, temporary);
      }
      lock.lock();
      w.busy = false;
      w.written.notify_all();
    }
  });
}

Settings::~Settings() {
  if (!writer_) return;
  {
    std::lock_guard lock(writer_->mutex);
    writer_->stop = true;  // a save still waiting is written first
  }
  writer_->wake.notify_one();
  writer_->thread.join();
}

void Settings::SaveInBackground() {
  if (!writer_) {
    Save();  // in memory only, or not saving: nothing waits on a disk
    return;
  }
  FormatText();
  {
    std::lock_guard lock(writer_->mutex);
    writer_->text.assign(text_);  // within the room made for it
    writer_->waiting = true;
  }
  writer_->wake.notify_one();
}

void Settings::Flush() const {
  if (!writer_) return;
  std::unique_lock lock(writer_->mutex);
  writer_->written.wait(lock, [&] { return !writer_->waiting && !writer_->busy; });
}

void Settings::MakeRoom() {
  std::map<std::string, int> made;
  for (int i = 0; i < kSpareKeys; ++i) {
    std::string key(1, char('a' + i));
    key.reserve(kKeyRoom);
    made.emplace(std::move(key), 0);
  }
  while (!made.empty())
    spare_.push_back(made.extract(made.begin()));
  text_.reserve(kTextRoom);
  if (path_.empty()) return;
  folder_ = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
  pattern_ = (folder_ / ("." + path_.filename().string() + ".XXXXXX")).string();
  temporary_.reserve(pattern_.size());
}

void Settings::SetInt(const std::string& key, int value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    it->second = value;
    return;
  }
  if (spare_.empty() || key.size() > kKeyRoom) {
    values_[key] = value;
    return;
  }
  auto node = std::move(spare_.back());
  spare_.pop_back();
  node.key() = key;
  node.mapped() = value;
  values_.insert(std::move(node));
}

// The text nlohmann's dump(2) gives for an object of integers, written into the kept buffer.
void Settings::FormatText() const {
  std::string& t = text_;
  t.clear();
  if (values_.empty()) {
    t += "{}\n";
    return;
  }
  t += "{\n";
  bool first = true;
  for (const auto& [key, value] : values_) {
    if (!first) t += ",\n";
    first = false;
    t += "  \"";
    for (char c : key) {
      switch (c) {
        case '"':
          t += "\\\"";
          break;
        case '\\':
          t += "\\\\";
          break;
        case '\b':
          t += "\\b";
          break;
        case '\f':
          t += "\\f";
          break;
        case '\n':
          t += "\\n";
          break;
        case '\r':
          t += "\\r";
          break;
        case '\t':
          t += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            t += "\\u00";
            t += kHex[(c >> 4) & 0xF];
            t += kHex[c & 0xF];
          } else {
            t += c;
          }
      }
    }
    t += "\": ";
    char digits[16];
    auto done = std::to_chars(digits, digits + sizeof digits, value);
    t.append(digits, done.ptr);
  }
  t += "\n}\n";
}

void Settings::Read() {
  values_.clear();
  saving_ = true;
  keepDamaged_ = false;
  if (path_.empty()) return;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // never saved yet
    saving_ = false;
    LogWarning("cannot read stored settings in ", path_.string(), " (", Reason(errno),
               "); playing without saving");
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    saving_ = false;
    LogWarning("stored settings in ", path_.string(),
               " are not in a plain file; playing without saving");
    return;
  }
  // Opened without waiting, and checked again once open: the name may have been swapped for a
  // pipe or a device since it was looked at.
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    saving_ = false;
    LogWarning("cannot read stored settings in ", path_.string(), " (", Reason(errno),
               "); playing without saving");
    return;
  }
  std::string text;
  std::string problem;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    problem = "are not in a plain file";
  else if (st.st_size > kLargestFile)
    problem = "are in a file too large to be settings";
  else if (!ReadAll(fd, text))
    problem = "cannot be read (" + Reason(errno) + ")";
  ::close(fd);
  if (!problem.empty()) {
    saving_ = false;
    LogWarning("stored settings in ", path_.string(), " ", problem, "; playing without saving");
    return;
  }
  auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) {
    keepDamaged_ = true;
    LogWarning("stored settings in ", path_.string(), " are damaged; starting from empty settings");
    return;
  }
  // A bad value costs only its own key.
  std::string bad;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    int value = 0;
    if (ReadValue(it.value(), value))
      values_[it.key()] = value;
    else
      bad += (bad.empty() ? "\"" : ", \"") + it.key() + "\"";
  }
  if (!bad.empty()) {
    keepDamaged_ = true;
    LogWarning("stored settings in ", path_.string(), " are damaged: ", bad,
               " dropped, the rest kept");
  }
}

int Settings::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

bool Settings::Save() const {
  if (path_.empty()) return true;  // settings kept in memory only
  if (!saving_) return false;      // warned when read
  Flush();
  FormatText();
  std::lock_guard one(writer_->writing);
  return Write(text_, temporary_);
}

bool Settings::Write(const std::string& text, std::string& temporary) const {
  std::error_code ec;
  // Through a link, the file it names is replaced, and the link stays.
  struct stat st {};
  bool linked = ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  std::filesystem::path resolved, resolvedFolder;
  if (linked) {
    resolved = std::filesystem::weakly_canonical(path_, ec);
    if (ec) {
      LogError("cannot save stored settings to ", path_.string(), " (", ec.message(), ")");
      return false;
    }
    resolvedFolder = resolved.has_parent_path() ? resolved.parent_path() : ".";
  }
  const std::filesystem::path& target = linked ? resolved : path_;
  const std::filesystem::path& folder = linked ? resolvedFolder : folder_;
  if (::stat(folder.c_str(), &st) != 0) std::filesystem::create_directories(folder, ec);

  mode_t mode = 0644;
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (keepDamaged_ && ::stat(target.c_str(), &st) == 0) {
    std::filesystem::path copy = target;
    copy += ".damaged";
    if (!CopyWhole(target, copy)) {
      LogError("cannot keep the damaged stored settings as ", copy.string(), " (", Reason(errno),
               "); not saving over them");
      return false;
    }
    LogWarning("the damaged stored settings are kept in ", copy.string());
    keepDamaged_ = false;
  }

  // A temporary file of this save's own beside the target, so that two saves never share one.
  std::string& pattern = temporary;
  if (linked)
    pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  else
    pattern = pattern_;
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    LogError("cannot save stored settings to ", target.string(), " (", Reason(errno), ")");
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(pattern.c_str(), target.c_str()) == 0;
  int error = errno;
  if (!ok) {
    ::unlink(pattern.c_str());
    LogError("cannot save stored settings to ", target.string(), " (", Reason(error), ")");
    return false;
  }
  // The rename itself is made durable with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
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
