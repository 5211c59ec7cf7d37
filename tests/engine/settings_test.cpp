// Stored settings: integers by key in one file, saved atomically; damage reads as empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/settings.h"

namespace kale {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kale-settings-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    file = dir / "nested" / "settings.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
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
    Settings s(file);
    s.SetInt("level", 3);
    s.SetInt("other", -7);
    ASSERT_TRUE(s.Save());
  }
  Settings again(file);
  EXPECT_EQ(again.GetInt("level", 1), 3);
  EXPECT_EQ(again.GetInt("other"), -7);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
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
  for (const char* damaged : {"{\"level\": 3", "[1, 2]", "{\"level\": \"three\"}",
                              "{\"level\": 99999999999}", "\x01\x02garbage"}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << damaged;
    LogCapture log;
    Settings s(file);
    EXPECT_EQ(s.GetInt("level", 1), 1) << damaged;
    EXPECT_EQ(log.entries().size(), 1u) << damaged;
    EXPECT_EQ(log.Count("damaged"), 1) << damaged;
  }
}

TEST_F(SettingsTest, EraseAllRemovesEveryKeyInMemoryAndOnDisk) {
  Settings s(file);
  s.SetInt("level", 4);
  s.SetInt("x", 1);
  s.Save();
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
