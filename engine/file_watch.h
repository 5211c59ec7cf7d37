// Watches a folder and every folder below it, for tools that follow content as it is edited
// (the window's hot reload). Linux's inotify: the kernel queues each change as it happens, so a
// look right after a file was written already sees it, and looking costs nothing while nothing
// changes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kale {

class FileWatch {
 public:
  // Null, with `error` saying why, when the folder is missing or cannot be watched.
  static std::unique_ptr<FileWatch> Open(const std::filesystem::path& folder, std::string& error);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // The files written, created, moved in or out, or removed since the last call, each once, in
  // the order first seen; never waits. Folders made meanwhile are watched from then on.
  std::vector<std::filesystem::path> Changes();
  const std::filesystem::path& folder() const { return folder_; }

 private:
  FileWatch() = default;
  bool Add(const std::filesystem::path& folder);

  std::filesystem::path folder_;
  int fd_ = -1;
  struct Watched;
  std::vector<Watched> watched_;
};

}  // namespace kale
