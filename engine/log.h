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

// Whether a line of this level goes anywhere (the console or a capture).
bool LogWanted(LogLevel level);

namespace detail {
// The text of the line being put together: one buffer per thread, kept from line to line, so a
// line logged in a frame allocates only when it is longer than every line before it.
class LineBuffer : public std::streambuf {
 public:
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) text.push_back(char(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text.append(s, size_t(n));
    return n;
  }
};
// The stream of this thread's line, emptied; nullptr while a line is being put together (an
// argument that logs as it prints), which then takes a buffer of its own.
std::ostream* BeginLine();
void EndLine(LogLevel level);

template <class... Args>
void Log(LogLevel level, const Args&... args) {
  if (!LogWanted(level)) return;
  if (std::ostream* out = BeginLine()) {
    (*out << ... << args);
    EndLine(level);
  } else {
    LogLine(level, Concat(args...));
  }
}
}  // namespace detail

template <class... Args>
void LogInfo(const Args&... args) {
  detail::Log(LogLevel::Info, args...);
}
template <class... Args>
void LogWarning(const Args&... args) {
  detail::Log(LogLevel::Warning, args...);
}
template <class... Args>
void LogError(const Args&... args) {
  detail::Log(LogLevel::Error, args...);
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
