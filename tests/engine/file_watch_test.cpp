// The file watch behind hot reload: what a save looks like to it, whatever way an editor saves.
#include "engine/file_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace kale::test {
namespace {

namespace fs = std::filesystem;

// Checks what FileWatch reports after files are saved in different ways. The fixture builds a
// folder that already holds levels/1.json, and each test then opens its own watch on it. A save
// has to fall between Open and the call to Changes that should report it. FileWatchSaves runs one
// way of saving per case, with a read before and a read after that must both be empty. The
// remaining tests cover a folder made later and paths that cannot be watched.
class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kale-watch-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "levels");
    Write(root_ / "levels" / "1.json", "{}");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  fs::path root_;
};

struct SaveCase {
  const char* name;
  // Takes the root as an argument because the cases are built before any fixture, and so any root,
  // exists.
  std::function<void(const fs::path& root)> save;
  std::vector<std::string> changed;  // relative to the root, in the order reported
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

class FileWatchSaves : public FileWatchTest, public ::testing::WithParamInterface<SaveCase> {};

// Each way of saving is reported as the files it touched, each once, right after it.
TEST_P(FileWatchSaves, ReportEveryTouchedFileOnce) {
  std::string error;
  std::unique_ptr<FileWatch> watch = FileWatch::Open(root_, error);
  ASSERT_TRUE(watch) << error;
  // The file written by SetUp is older than the watch and must not count as a change.
  EXPECT_TRUE(watch->Changes().empty());
  GetParam().save(root_);
  std::vector<std::string> changed;
  // The cases list relative paths, since the root's own name differs from run to run.
  for (const fs::path& p : watch->Changes())
    changed.push_back(p.lexically_relative(root_).string());
  EXPECT_EQ(changed, GetParam().changed);
  EXPECT_TRUE(watch->Changes().empty()) << "reported twice";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, FileWatchSaves,
    ::testing::Values(SaveCase{"WrittenInPlace",
                               [](const fs::path& r) {
                                 // Opened, written in two pieces, closed: one change.
                                 std::ofstream out(r / "levels" / "1.json");
                                 out << "{\"objects\": ";
                                 // Pushes the first piece out as a write of its own, so a watch
                                 // that reported single writes would list the file twice.
                                 out.flush();
                                 out << "[]}";
                               },
                               {"levels/1.json"}},
                      SaveCase{"WrittenBesideAndRenamedOver",
                               [](const fs::path& r) {
                                 std::ofstream(r / "levels" / "1.json.tmp") << "{}";
                                 // The stream above is a temporary, already closed here. Both
                                 // names are expected, even though the .tmp file is gone by the
                                 // time Changes is called.
                                 fs::rename(r / "levels" / "1.json.tmp", r / "levels" / "1.json");
                               },
                               {"levels/1.json.tmp", "levels/1.json"}},
                      SaveCase{"Removed",
                               [](const fs::path& r) { fs::remove(r / "levels" / "1.json"); },
                               {"levels/1.json"}},
                      SaveCase{"NewFolderWithAFile",
                               [](const fs::path& r) {
                                 // Both folders and the file appear before the watch is asked
                                 // again, so it has to find a file in folders it did not know at
                                 // Open. The folders themselves are not reported.
                                 fs::create_directories(r / "prefabs" / "more");
                                 std::ofstream(r / "prefabs" / "more" / "tower.json") << "{}";
                               },
                               {"prefabs/more/tower.json"}},
                      SaveCase{"NothingSaved", [](const fs::path&) {}, {}}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(FileWatchTest, AFolderMadeWhileWatchedIsWatchedFromThenOn) {
  std::string error;
  std::unique_ptr<FileWatch> watch = FileWatch::Open(root_, error);
  ASSERT_TRUE(watch) << error;
  fs::create_directories(root_ / "animators");
  // An empty new folder is no change.
  EXPECT_TRUE(watch->Changes().empty());
  Write(root_ / "animators" / "builder.json", "{}");
  std::vector<fs::path> changed = watch->Changes();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], root_ / "animators" / "builder.json");
}

TEST_F(FileWatchTest, AMissingFolderIsRefusedInOneLine) {
  std::string error;
  EXPECT_FALSE(FileWatch::Open(root_ / "nowhere", error));
  EXPECT_EQ(error, (root_ / "nowhere").string() + " is not a folder");
  // Cleared so that the next check cannot pass on the text of the first refusal.
  error.clear();
  EXPECT_FALSE(FileWatch::Open(root_ / "levels" / "1.json", error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos);
}

}  // namespace
}  // namespace kale::test
