// Stored settings: integers by key in one file, saved atomically; damage reads as empty.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/settings.h"

namespace kale {
namespace {

// Runs Settings against real files: a test sets integers by key, saves them, and reads them back
// mostly through a second Settings opened on the same path, so the check covers the disk and not
// just the first object's memory. The fixture gives each test a path in its own temporary folder
// and clears that folder before and after. Other tests put damaged text, a folder, a fifo, a link
// or a blocking file in the way, or save from several threads and in the background. Where
// messages matter, the LogCapture is created before the Settings it listens to.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folder.
    dir = std::filesystem::temp_directory_path() /
          ("kale-settings-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name; removing one that does not
    // exist is no error.
    std::filesystem::remove_all(dir);
    // The "nested" folder is not made here, so the first save has to create it. A test that writes
    // the file by hand must create the parent folder first.
    file = dir / "nested" / "settings.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Gives the file's exact bytes, or an empty string when it cannot be opened.
  std::string Read() {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir, file;
};

TEST_F(SettingsTest, MissingFileReadsAsEmptyWithoutWarning) {
  LogCapture log;
  Settings s(file);
  EXPECT_EQ(s.GetInt("level", 1), 1);
  EXPECT_FALSE(s.HasKey("level"));
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(SettingsTest, SavedValuesReadBackAndNoTemporaryFileStays) {
  {
    // The scope ends this object before the file is opened again, so nothing but the file can
    // carry the values over.
    Settings s(file);
    s.SetInt("level", 3);
    s.SetInt("other", -7);
    ASSERT_TRUE(s.Save());
  }
  Settings again(file);
  EXPECT_EQ(again.GetInt("level", 1), 3);
  EXPECT_EQ(again.GetInt("other"), -7);
  // Only the file itself is left in its folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
}

// The file is written by hand into a kept buffer: it must read as the JSON library writes it,
// whatever the keys hold, and more keys than the settings keep spare entries for.
TEST_F(SettingsTest, TheFileIsTheLibrarysOwnTextForAnyKeys) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> values;
  };
  std::string longKey(100, 'k');
  // Keys go in unsorted, but the library's objects are sorted by key bytes: the last case is
  // written as k1, k10, k2 to k9, then the long key. The "e" of the non-ASCII key is a literal of
  // its own because a hex escape would swallow it as one more digit.
  const Case cases[] = {
      {"no key", {}},
      {"one key", {{"level", 3}}},
      {"extremes",
       {{"a", std::numeric_limits<int>::min()}, {"b", std::numeric_limits<int>::max()}}},
      {"quotes and backslashes", {{"say \"hi\"", 1}, {"back\\slash", 2}}},
      {"control characters", {{"tab\there\nnew\x01\x1f\b\f\r\x7f", 5}}},
      {"beyond ASCII",
       {{"gr\xc3\xbc\xc3\x9f"
         "e",
         7}}},
      {"a long key and many keys",
       {{longKey, 1},
        {"k1", 1},
        {"k2", 2},
        {"k3", 3},
        {"k4", 4},
        {"k5", 5},
        {"k6", 6},
        {"k7", 7},
        {"k8", 8},
        {"k9", 9},
        {"k10", 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    // Starts as an object because a default json value is null and would print "null"; with no key
    // set the file must hold {} and a newline.
    nlohmann::json expected = nlohmann::json::object();
    {
      Settings s(file);
      for (const auto& [key, value] : c.values) {
        s.SetInt(key, value);
        expected[key] = value;
      }
      ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(Read(), expected.dump(2) + "\n");
    Settings again(file);
    // The size shows up an extra key, which the lookups below would miss; their fallback 12345 is
    // no case's value, so a lost key cannot pass either.
    EXPECT_EQ(again.values().size(), c.values.size());
    for (const auto& [key, value] : c.values)
      EXPECT_EQ(again.GetInt(key, 12345), value) << key;
  }
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeByRename) {
  Settings s(file);
  s.SetInt("level", 2);
  ASSERT_TRUE(s.Save());
  auto before = std::filesystem::status(file);
  // A stale temporary file from an interrupted save does not get in the way.
  std::ofstream(file.string() + ".tmp") << "half-writ";
  s.SetInt("level", 4);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(Settings(file).GetInt("level"), 4);
  EXPECT_EQ(before.type(), std::filesystem::file_type::regular);
}

TEST_F(SettingsTest, DamagedFileReadsAsEmptyWithOneWarning) {
  // In turn: an object cut short, an array instead of an object, a string value, a number past the
  // int limit of 2147483647, and bytes that are no JSON.
  for (const char* damaged : {"{\"level\": 3", "[1, 2]", "{\"level\": \"three\"}",
                              "{\"level\": 99999999999}", "\x01\x02garbage"}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << damaged;
    // A new capture each round, so the count of one holds for this text alone.
    LogCapture log;
    Settings s(file);
    EXPECT_EQ(s.GetInt("level", 1), 1) << damaged;
    EXPECT_EQ(log.entries().size(), 1u) << damaged;
    EXPECT_EQ(log.Count("damaged"), 1) << damaged;
  }
}

TEST_F(SettingsTest, ABadValueCostsOnlyItsKeyAndTheFileIsKeptBesideBeforeTheSave) {
  std::filesystem::create_directories(file.parent_path());
  // The "wrapped" value is 2^64 - 1, which would turn into -1 if it were simply narrowed to int.
  const std::string damaged =
      R"({"level": 3, "name": "three", "wrapped": 18446744073709551615, "other": -2})";
  std::ofstream(file) << damaged;
  LogCapture log;
  Settings s(file);
  EXPECT_EQ(s.GetInt("level"), 3);
  EXPECT_EQ(s.GetInt("other"), -2);
  // An unsigned value past int is never read as a wrapped negative one.
  EXPECT_FALSE(s.HasKey("wrapped"));
  EXPECT_FALSE(s.HasKey("name"));
  // Two keys are dropped, yet they share one warning that names both.
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.Contains("\"name\", \"wrapped\" dropped"));
  s.SetInt("level", 4);
  ASSERT_TRUE(s.Save());
  // The copy beside the file must hold the text from before the save byte for byte, since the save
  // itself writes only the keys that survived.
  std::ifstream kept(file.string() + ".damaged");
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), damaged);
  EXPECT_EQ(Settings(file).GetInt("level"), 4);
}

// What cannot be read is not taken for "never saved": it is neither read whole nor replaced.
TEST_F(SettingsTest, AnUnreadableOrNonPlainFileIsNeverReplaced) {
  std::filesystem::create_directories(dir);
  std::filesystem::path folder = dir / "folder.json", fifo = dir / "fifo.json",
                        locked = dir / "locked.json";
  std::filesystem::create_directories(folder);
  // Opening a fifo to read normally blocks until a writer comes, so a Settings that just opened
  // the path would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(locked) << R"({"level": 5})";
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  std::vector<std::filesystem::path> paths{folder, fifo};
  // Whoever may read anything (root) reads a locked file all the same.
  if (::geteuid() != 0) paths.push_back(locked);
  for (const auto& path : paths) {
    LogCapture log;
    Settings s(path);
    s.SetInt("level", 2);
    EXPECT_FALSE(s.Save()) << path;
    // EraseAll also writes to disk in ordinary use, so it must leave these paths alone too. The
    // failed save and the erase together still log the message once.
    s.EraseAll();
    EXPECT_EQ(log.Count("playing without saving"), 1) << path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // The file has to be readable again for the check; it then gives 5, not the 2 that was set, so
  // neither the save nor the erase reached it.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
  EXPECT_EQ(Settings(locked).GetInt("level"), 5);
}

TEST_F(SettingsTest, SavingKeepsTheModeAndWritesThroughALink) {
  std::filesystem::create_directories(dir);
  std::filesystem::path real = dir / "real.json", link = dir / "link.json";
  std::ofstream(real) << "{}";
  std::filesystem::permissions(
      real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The target is relative to the link's own folder. Renaming a new file onto the link's path
  // would replace the link and leave real.json as it was.
  std::filesystem::create_symlink("real.json", link);
  Settings s(link);
  s.SetInt("level", 3);
  ASSERT_TRUE(s.Save());
  // symlink_status looks at the link itself, while status would follow it to the real file.
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
  EXPECT_EQ(Settings(real).GetInt("level"), 3);
  EXPECT_EQ(std::filesystem::status(real).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SettingsTest, ConcurrentSavesNeverCollide) {
  constexpr int kWriters = 8, kSaves = 40;
  std::atomic<int> failed{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // Each thread has its own Settings, so the path is all they share and no lock inside one
      // object can keep the writers apart.
      Settings s(file);
      for (int i = 0; i < kSaves; ++i) {
        // Each save has its own value: writer 7 ends with 7039. Which writer comes last is open,
        // so only the key's presence is checked later.
        s.SetInt("level", w * 1000 + i);
        if (!s.Save()) ++failed;
      }
    });
  for (auto& t : writers)
    t.join();
  EXPECT_EQ(failed, 0);
  // Captures only the final read: a half-written or mixed file would show up here as a damage
  // warning.
  LogCapture log;
  Settings last(file);
  EXPECT_TRUE(last.HasKey("level"));
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A save asked for in the background is on disk once the settings are flushed, saved at once
// or gone; a later one replaces one still waiting, and a save at once comes after every save
// asked for before it, never under a stale one.
TEST_F(SettingsTest, ASaveInTheBackgroundIsWrittenByFlushSaveOrTheEnd) {
  enum class Finish { Flush, SaveNow, End };
  struct Case {
    const char* name;
    Finish finish;
    int expected;
  };
  // The loop leaves level at 4, which flushing or ending must write. Saving at once sets 5 first,
  // and a waiting save of 4 must not land on top of it.
  for (const Case& c : {Case{"flush", Finish::Flush, 4}, Case{"save at once", Finish::SaveNow, 5},
                        Case{"the end", Finish::End, 4}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    {
      // The scope matters for the last case: nothing but the destructor is left to write the
      // waiting save.
      Settings s(file);
      for (int level = 1; level <= 4; ++level) {
        s.SetInt("level", level);
        s.SaveInBackground();
      }
      if (c.finish == Finish::Flush) {
        s.Flush();
        EXPECT_EQ(Settings(file).GetInt("level"), 4);
      } else if (c.finish == Finish::SaveNow) {
        s.SetInt("level", 5);
        ASSERT_TRUE(s.Save());
      }
    }
    EXPECT_EQ(Settings(file).GetInt("level"), c.expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file stays";
  }
}

TEST_F(SettingsTest, ASaveInTheBackgroundThatFailsIsLogged) {
  std::filesystem::create_directories(dir);
  // A regular file in the place of a folder makes the save fail even for root, which missing
  // permissions would not.
  std::ofstream(dir / "blocker") << "a file where a folder should be";
  LogCapture log;
  Settings s(dir / "blocker" / "settings.json");
  s.SetInt("level", 2);
  s.SaveInBackground();
  // The failure is known only once the background save has been tried, so the log is read after
  // the flush.
  s.Flush();
  EXPECT_TRUE(log.Contains("cannot save"));
}

TEST_F(SettingsTest, EraseAllRemovesEveryKeyInMemoryAndOnDisk) {
  Settings s(file);
  s.SetInt("level", 4);
  s.SetInt("x", 1);
  s.Save();
  // No Save follows, so the fresh reads below prove that EraseAll updates the file by itself.
  s.EraseAll();
  EXPECT_FALSE(s.HasKey("level"));
  EXPECT_FALSE(Settings(file).HasKey("level"));
  EXPECT_FALSE(Settings(file).HasKey("x"));
}

TEST_F(SettingsTest, SaveToAnUnwritablePlaceReportsFailure) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "blocker") << "a file where a folder should be";
  LogCapture log;
  Settings s(dir / "blocker" / "settings.json");
  s.SetInt("level", 2);
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(log.Contains("cannot save"));
}

}  // namespace
}  // namespace kale
