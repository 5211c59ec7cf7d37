// For tests that need a window: without a display, the test runs again in this same binary under
// a virtual X server of its own (xvfb-run), and its outcome there is the outcome here.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kale::test {

// Runs `command`, an xvfb-run line that sends its output to `logFile`, and returns its exit code
// (-1 when it did not exit) with that output in `log`. xvfb-run at times fails to remove its own
// temporary folder after the program ended, and then exits 5 in place of the program's code:
// such a run says nothing of the program, so it runs again (at most three times in all).
inline int RunUnderXvfb(const std::string& command, const std::filesystem::path& logFile,
                        std::string& log) {
  int code = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int status = std::system(command.c_str());
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    log = text.str();
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 5 || log.find("xvfb-run: error: problem while cleaning up temporary directory") ==
                         std::string::npos)
      break;
  }
  return code;
}

// The exit code of the current test run alone under Xvfb; its output in `log`.
inline int RunThisTestUnderX(std::string& log) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  auto logFile = std::filesystem::temp_directory_path() /
                 ("kale-under-x-" + std::to_string(::getpid()) + ".log");
  int server = 100 + int(::getpid() % 4000) * 8 + 5;
  std::ostringstream cmd;
  // As for the game's own window runs: SDL leaks the error of a D-Bus session it cannot open.
  cmd << "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" xvfb-run -a -n " << server
      << " -s '-screen 0 1280x1024x24' " << std::filesystem::read_symlink("/proc/self/exe")
      << " --gtest_filter=" << name << " > " << logFile << " 2>&1";
  int code = RunUnderXvfb(cmd.str(), logFile, log);
  std::filesystem::remove(logFile);
  return code;
}

}  // namespace kale::test

// At the top of a test that needs a window: without a display, runs the test under Xvfb instead
// and returns with its outcome (or skips when xvfb-run is missing).
#define KALE_RUN_UNDER_X()                                                              \
  do {                                                                                  \
    if (!std::getenv("DISPLAY")) {                                                      \
      if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)                     \
        GTEST_SKIP() << "no display and xvfb-run is not installed";                     \
      std::string underXLog;                                                            \
      EXPECT_EQ(::kale::test::RunThisTestUnderX(underXLog), 0) << underXLog;            \
      EXPECT_NE(underXLog.find("[  PASSED  ] 1 test"), std::string::npos) << underXLog; \
      return;                                                                           \
    }                                                                                   \
  } while (0)
