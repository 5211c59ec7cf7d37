// The engine's log: one process-wide sink, levels, and a capture that tests install.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kale {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

void LogLine(LogLevel level, std::string_view text);

// Joins its arguments with operator<< into one line.
template <class... Args>
std::string Concat(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

template <class... Args>
void LogInfo(const Args&... args) {
  LogLine(LogLevel::Info, Concat(args...));
}
template <class... Args>
void LogWarning(const Args&... args) {
  LogLine(LogLevel::Warning, Concat(args...));
}
template <class... Args>
void LogError(const Args&... args) {
  LogLine(LogLevel::Error, Concat(args...));
}

// While alive, log lines are collected here (and not printed unless `echo`).
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  // Number of lines that contain `needle`.
  int Count(std::string_view needle) const;
  bool Contains(std::string_view needle) const { return Count(needle) > 0; }
  void Clear() { entries_.clear(); }

 private:
  friend void LogLine(LogLevel, std::string_view);
  std::vector<LogEntry> entries_;
  LogCapture* previous_;
  bool echo_;
};

// The lowest level that reaches the console when nothing captures the log.
void SetConsoleLogLevel(LogLevel level);

}  // namespace kale
