/*
 * Puts the arguments of a log call together as one line and hands it to the console, the installed
 * capture, or both. The text gathers in a per-thread buffer between BeginLine and EndLine, and
 * LogLine then passes it on under a lock. Captures nest by remembering the one they replace, so
 * they must be destroyed in reverse order of creation.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>
#include <ostream>

namespace kale {

namespace {
LogCapture* g_capture = nullptr;
LogLevel g_consoleLevel = LogLevel::Info;

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug: ";
    case LogLevel::Info:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}
}  // namespace

void LogLine(LogLevel level, std::string_view text) {
  // The stored settings' writer logs from a thread of its own.
  static std::mutex one;
  std::lock_guard lock(one);
  bool print = level >= g_consoleLevel;
  if (g_capture) {
    g_capture->entries_.push_back({level, std::string(text)});
    // Echo cannot force a line out: one below the console level is recorded but still not printed.
    print = print && g_capture->echo_;
  }
  // The length is passed because a string_view need not end in a null.
  if (print) std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(text.size()), text.data());
}

bool LogWanted(LogLevel level) {
  // A capture records every level, so even a Debug line must be built while one is installed.
  return g_capture || level >= g_consoleLevel;
}

namespace detail {
namespace {
struct Line {
  Line() { buffer.text.reserve(256); }
  LineBuffer buffer;
  std::ostream out{&buffer};
  bool busy = false;
};
thread_local Line line;
}  // namespace

std::ostream* BeginLine() {
  if (line.busy) return nullptr;
  line.busy = true;
  line.buffer.text.clear();
  // Each line starts from the stream's defaults, whatever the one before set.
  line.out.clear();
  line.out.flags(std::ios_base::dec | std::ios_base::skipws);
  line.out.precision(6);
  line.out.width(0);
  line.out.fill(' ');
  return &line.out;
}

void EndLine(LogLevel level) {
  // The buffer stays busy until LogLine has finished reading its text.
  LogLine(level, line.buffer.text);
  line.busy = false;
}
}  // namespace detail

LogCapture::LogCapture(bool echo) : previous_(g_capture), echo_(echo) {
  g_capture = this;
}
LogCapture::~LogCapture() {
  g_capture = previous_;
}

int LogCapture::Count(std::string_view needle) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.text.find(needle) != std::string::npos) ++n;
  return n;
}

void SetConsoleLogLevel(LogLevel level) {
  g_consoleLevel = level;
}

}  // namespace kale
