/*
 * Keeps one inotify descriptor with a separate watch for each folder, since inotify does not
 * descend into subfolders by itself. Open watches the root, then the folders found below it.
 * Changes drains the kernel's queue, turns each event's watch descriptor back into a path through
 * watched_, and adds watches as folders appear. On other systems Open returns null and the rest
 * are stubs.
 */
#include "engine/file_watch.h"

#include <algorithm>
#include <system_error>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace kale {

struct FileWatch::Watched {
  int wd;
  std::filesystem::path folder;
};

#ifdef __linux__

namespace {
// IN_CLOSE_WRITE reports a written file when its writer closes it, not at each write. IN_ONLYDIR
// is no event: it makes the add fail for a path that is not a folder.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                             IN_DELETE_SELF | IN_ONLYDIR;
}

std::unique_ptr<FileWatch> FileWatch::Open(const std::filesystem::path& folder,
                                           std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = folder.string() + " is not a folder";
    return nullptr;
  }
  std::unique_ptr<FileWatch> w(new FileWatch);
  w->folder_ = folder;
  // Non-blocking, so the read in Changes ends with EAGAIN instead of waiting for the next change.
  w->fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w->fd_ < 0) {
    error = std::string("cannot watch files: ") + std::strerror(errno);
    return nullptr;
  }
  if (!w->Add(folder)) {
    error = "cannot watch " + folder.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !w->Add(it->path())) {
      error = "cannot watch " + it->path().string() + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  return w;
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileWatch::Add(const std::filesystem::path& folder) {
  // The kernel returns the same wd for a folder it already watches, so one renamed within the tree
  // only gets its new path below.
  int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0) return false;
  // A folder watched again (made, removed and made anew) keeps one entry.
  for (Watched& w : watched_)
    if (w.wd == wd) return (w.folder = folder), true;
  watched_.push_back({wd, folder});
  return true;
}

std::vector<std::filesystem::path> FileWatch::Changes() {
  std::vector<std::filesystem::path> changed;
  alignas(inotify_event) char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more queued
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Names vary in length: a 16-byte header with len 16 moves `at` from 0 to 32. Stepping
      // before the checks lets every `continue` reach the next event.
      at += ssize_t(sizeof(inotify_event) + e->len);
      auto folder = std::find_if(watched_.begin(), watched_.end(),
                                 [&](const Watched& w) { return w.wd == e->wd; });
      if (folder == watched_.end()) continue;
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF)) {
        // IN_IGNORED is the last event of a watch, so the entry stays until then.
        if (e->mask & IN_IGNORED) watched_.erase(folder);
        continue;
      }
      if (e->len == 0) continue;
      std::filesystem::path path = folder->folder / e->name;
      if (e->mask & IN_ISDIR) {
        // A folder made (or moved in) is watched from now on, and what it already holds counts.
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
          // Watch first, then walk: a file made in between is queued or found, and if both, listed
          // once.
          Add(path);
          std::error_code ec;
          for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
               !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec))
              Add(it->path());
            else if (std::find(changed.begin(), changed.end(), it->path()) == changed.end())
              changed.push_back(it->path());
          }
        }
        continue;
      }
      if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
    }
  }
  return changed;
}

#else

std::unique_ptr<FileWatch> FileWatch::Open(const std::filesystem::path& folder,
                                           std::string& error) {
  error = "cannot watch " + folder.string() + ": file watching needs Linux's inotify";
  return nullptr;
}

FileWatch::~FileWatch() = default;
bool FileWatch::Add(const std::filesystem::path&) {
  return false;
}
std::vector<std::filesystem::path> FileWatch::Changes() {
  return {};
}

#endif

}  // namespace kale
