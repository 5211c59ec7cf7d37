// The runner's line per match, on the shipped game: how each match ended, what it built, and
// which level it left stored for the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/runner.h"

namespace kale {
namespace {

// Runs the simulator in process through RunSim and checks the line it prints for each match, as
// text and as JSON. MatchLines captures a run's output and keeps just the match lines; Parse
// splits a text line into Fields, and JSON lines go to nlohmann. Where a test needs a forced end,
// a script sets gameState at 2 s, so the run gives two lines: the ended match, then the one the
// run's end cut off.
std::vector<std::string> MatchLines(std::vector<std::string> args, const std::string& script = "") {
  std::filesystem::path file;
  if (!script.empty()) {
    // Each call in one process uses the same path, which works because calls run one after another
    // and each removes its file.
    file = std::filesystem::temp_directory_path() /
           ("kale-match-report-" + std::to_string(::getpid()) + ".txt");
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before RunSim opens it.
    std::ofstream(file) << script;
    args.insert(args.end(), {"--script", file.string()});
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunSim(args, out, err), 0) << err.str();
  if (!file.empty()) std::filesystem::remove(file);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  // rfind with position 0 is a starts-with test. A JSON line is kept only if "match" is its first
  // key.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("match ", 0) == 0 || line.rfind("{\"match\"", 0) == 0) lines.push_back(line);
  return lines;
}

// Used with regex_match, so field order, the single decimal of seconds and the end of the line are
// all fixed. Parse reads the nine groups by number.
const std::regex kLine(
    R"(match (\d+): level=(\d+) result=(victory|defeat|timeout) seconds=(\d+\.\d) )"
    R"(blue_parts=(\d+) green_parts=(\d+) blue_soldiers_made=(\d+) green_soldiers_made=(\d+) )"
    R"(stored_level=(\d+))");

// Parse fills this by position, so the members must stay in the order of kLine's groups.
struct Fields {
  int match, level;
  std::string result;
  double seconds;
  int blueParts, greenParts, blueMade, greenMade, stored;
};

Fields Parse(const std::string& line) {
  std::smatch m;
  EXPECT_TRUE(std::regex_match(line, m, kLine)) << line;
  // After a mismatch the groups are empty and std::stoi would throw; zeroed fields let the
  // caller's checks fail normally instead.
  if (m.empty()) return {};
  return {std::stoi(m[1]), std::stoi(m[2]), m[3],
          std::stod(m[4]), std::stoi(m[5]), std::stoi(m[6]),
          std::stoi(m[7]), std::stoi(m[8]), std::stoi(m[9])};
}

// A match ended by hand two seconds in, then the next one cut off by the run's end.
struct ForcedEnd {
  const char* state;
  int level;
  const char* result;
  int stored;  // and the level the next match plays
};

// GoogleTest finds this by argument lookup and shows it for a failing case in place of the
// struct's raw bytes.
void PrintTo(const ForcedEnd& c, std::ostream* os) {
  *os << c.state << " on level " << c.level << ": " << c.result;
}

class MatchReports : public ::testing::TestWithParam<ForcedEnd> {};

TEST_P(MatchReports, AForcedEndIsReportedAndTheNextMatchPlaysTheStoredLevel) {
  const ForcedEnd& c = GetParam();
  // Seven seconds outlast the end forced at 2 s, so a second match begins and is still open when
  // the run stops.
  auto lines = MatchLines({"--level", std::to_string(c.level), "--seconds", "7"},
                          std::string("2 set MyGameManager.gameState ") + c.state + "\n");
  ASSERT_EQ(lines.size(), 2u);
  Fields ended = Parse(lines[0]);
  EXPECT_EQ(ended.match, 1);
  EXPECT_EQ(ended.level, c.level);
  EXPECT_EQ(ended.result, c.result);
  // The bot taps in the first frames; the end came at 2 s.
  EXPECT_GT(ended.seconds, 1.5);
  EXPECT_LE(ended.seconds, 2.0);
  EXPECT_EQ(ended.stored, c.stored);
  Fields next = Parse(lines[1]);
  EXPECT_EQ(next.match, 2);
  EXPECT_EQ(next.level, c.stored);
  EXPECT_EQ(next.result, "timeout");
  // A timeout leaves the stored level alone: after a win on level 1 the second match plays level 2
  // and still reports 2.
  EXPECT_EQ(next.stored, c.stored);
}

// A win stores the next level, a defeat the same one, and a win on level 4 wraps round to 1.
INSTANTIATE_TEST_SUITE_P(Sim, MatchReports,
                         ::testing::Values(ForcedEnd{"Win", 1, "victory", 2},
                                           ForcedEnd{"Lose", 1, "defeat", 1},
                                           ForcedEnd{"Win", 4, "victory", 1}),
                         [](const auto& info) {
                           // Gives names such as victoryOnLevel1, which must be unique, so two
                           // cases cannot share both result and level.
                           return std::string(info.param.result) + "OnLevel" +
                                  std::to_string(info.param.level);
                         });

TEST(MatchReport, APlayedMatchEndsDecidedWithItsCastlesAndSoldiersCounted) {
  auto lines = MatchLines({"--level", "1", "--seed", "1", "--matches", "1"});
  ASSERT_EQ(lines.size(), 1u);
  Fields f = Parse(lines[0]);
  // Stops here on a timeout, since the figures below hold only for a decided match.
  ASSERT_NE(f.result, "timeout");
  EXPECT_GT(f.seconds, 10);
  EXPECT_LT(f.seconds, 600);
  // Soldiers come in batches of five, and only from a castle that has risen.
  EXPECT_GT(f.blueParts + f.greenParts, 0);
  // Zero passes this too, so a side may have made no soldiers; the sum below demands that at least
  // one side did.
  EXPECT_EQ(f.blueMade % 5, 0);
  EXPECT_EQ(f.greenMade % 5, 0);
  EXPECT_GT(f.blueMade + f.greenMade, 0);
  EXPECT_EQ(f.stored, f.result == "victory" ? 2 : 1);
}

TEST(MatchReport, AMatchNeverStartedIsATimeoutOfNoSeconds) {
  // With no player nothing starts the match, so its seconds stay at 0.0 although the run lasts
  // three.
  auto lines = MatchLines({"--level", "1", "--player", "none", "--seconds", "3"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "match 1: level=1 result=timeout seconds=0.0 blue_parts=0 green_parts=0 "
            "blue_soldiers_made=0 green_soldiers_made=0 stored_level=1");
}

TEST(MatchReport, JsonCarriesTheSameFields) {
  auto lines = MatchLines({"--level", "1", "--seconds", "6", "--json"},
                          "2 set MyGameManager.gameState Win\n");
  ASSERT_EQ(lines.size(), 2u);
  auto j = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(j["match"], 1);
  EXPECT_EQ(j["level"], 1);
  EXPECT_EQ(j["result"], "victory");
  EXPECT_EQ(j["stored_level"], 2);
  for (const char* key :
       {"seconds", "blue_parts", "green_parts", "blue_soldiers_made", "green_soldiers_made"})
    EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(nlohmann::json::parse(lines[1])["result"], "timeout");
}

// With --stats each line carries the frame figures after the usual fields, which stay as they
// are: the match that ended with a reload and the one cut off by the run's end.
TEST(MatchReport, StatsFollowTheUsualFieldsInTextAndJson) {
  const std::string script = "2 set MyGameManager.gameState Win\n";
  std::vector<std::string> args{"--level", "1", "--seconds", "6"};
  auto plain = MatchLines(args, script);
  args.push_back("--stats");
  auto stats = MatchLines(args, script);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(stats.size(), 2u);
  const std::regex figures(
      R"( frame_ms_p50=(\d+\.\d{3}) frame_ms_p99=(\d+\.\d{3}) frame_ms_max=(\d+\.\d{3}) )"
      R"(load_ms=(\d+\.\d{3}) allocs_per_frame=(\d+(\.\d+)?(e-\d+)?))");
  for (size_t i = 0; i < 2; ++i) {
    // The plain line must be an exact prefix of the stats line, so both runs have to play out
    // identically without a seed being given.
    ASSERT_EQ(stats[i].rfind(plain[i], 0), 0u) << stats[i];
    std::smatch m;
    std::string tail = stats[i].substr(plain[i].size());
    ASSERT_TRUE(std::regex_match(tail, m, figures)) << tail;
    EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
    EXPECT_LE(std::stod(m[2]), std::stod(m[3]));
    EXPECT_GT(std::stod(m[4]), 0);
  }

  args.push_back("--json");
  auto json = MatchLines(args, script);
  ASSERT_EQ(json.size(), 2u);
  for (const std::string& line : json) {
    auto j = nlohmann::json::parse(line);
    // On a missing key the non-const operator[] inserts null, which is not a number, so absence
    // fails here as well.
    for (const char* key :
         {"frame_ms_p50", "frame_ms_p99", "frame_ms_max", "load_ms", "allocs_per_frame"})
      EXPECT_TRUE(j[key].is_number()) << key << " in " << line;
    EXPECT_EQ(j["stored_level"], 2);
  }
}

}  // namespace
}  // namespace kale
