#include "engine/log.h"

#include <cstdio>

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
  bool print = level >= g_consoleLevel;
  if (g_capture) {
    g_capture->entries_.push_back({level, std::string(text)});
    print = print && g_capture->echo_;
  }
  if (print) std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(text.size()), text.data());
}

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
