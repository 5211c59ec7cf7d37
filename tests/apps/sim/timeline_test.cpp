// kale-sim --timeline: the course of each match, a row every 0.1 s of match time and a row for
// each event, and its refusal of a file it cannot write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/sim/runner.h"

namespace kale {
namespace {

const char* const kHeader =
    "match,level,t,event,blue_life,green_life,blue_parts,green_parts,blue_melee,blue_ranged,"
    "green_melee,green_ranged,blue_state,green_state,blue_bricks,green_bricks";

std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("kale-timeline-" + std::to_string(::getpid()) + "-" + name);
}

struct Row {
  int match = 0, level = 0;
  double t = 0;
  std::string event;
  std::vector<std::string> cells;  // every column, as written
};

std::vector<Row> ReadRows(const std::filesystem::path& file, std::string& header) {
  std::ifstream in(file);
  std::getline(in, header);
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    Row r;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');)
      r.cells.push_back(cell);
    EXPECT_EQ(r.cells.size(), 16u) << line;
    if (r.cells.size() < 4) continue;
    r.match = std::stoi(r.cells[0]);
    r.level = std::stoi(r.cells[1]);
    r.t = std::stod(r.cells[2]);
    r.event = r.cells[3];
    rows.push_back(r);
  }
  return rows;
}

// A short scripted match on the first level: the HP tower brought up by its clock and taken by the
// computer's builder, each base's life lowered by hand, then a win; the next match starts after the
// reload and is still on when the run ends.
TEST(SimTimeline, RowsEveryTenthOfASecondAndEachEventInItsOrder) {
  std::filesystem::path script = TempPath("script.txt"), csv = TempPath("match.csv");
  std::ofstream(script) << "0.5 set tester.time 29.95\n"
                           "1 set #GreenBase/Nexus.life 10\n"
                           "1.5 call MyGameManager.greenAIManager.ChopHP\n"
                           "2.5 set #BlueBase/Nexus.life 5\n"
                           "3 set MyGameManager.gameState Win\n";
  std::ostringstream out, err;
  ASSERT_EQ(RunSim({"--level", "1", "--player", "idle", "--seconds", "8", "--script",
                    script.string(), "--timeline", csv.string()},
                   out, err),
            0)
      << err.str();
  std::string header;
  std::vector<Row> rows = ReadRows(csv, header);
  std::filesystem::remove(script);
  std::filesystem::remove(csv);
  EXPECT_EQ(header, kHeader);

  std::vector<std::string> events;
  std::vector<double> ticks;
  for (const Row& r : rows) {
    if (r.match != 1) continue;
    EXPECT_EQ(r.level, 1);
    if (r.event.empty())
      ticks.push_back(r.t);
    else
      events.push_back(r.event);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"first_touch", "hp_tower_shown",
                                              "green_base_first_damage", "hp_tower_taken_by_green",
                                              "blue_base_first_damage", "victory"}));
  // From the first touch to the result, none missed and none twice; the result came at 3 s of
  // game time, a frame or two after the touch.
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), 0);
  for (size_t i = 1; i < ticks.size(); ++i)
    EXPECT_NEAR(ticks[i] - ticks[i - 1], 0.1, 1e-6) << i;
  EXPECT_NEAR(ticks.back(), 2.9, 0.15);

  // The columns hold what the script did: the blue base's life once it was lowered.
  auto after = std::find_if(rows.begin(), rows.end(),
                            [](const Row& r) { return r.event == "blue_base_first_damage"; });
  ASSERT_NE(after, rows.end());
  EXPECT_EQ(after->cells[4], "5");
  EXPECT_NEAR(after->t, 2.5, 0.1);

  // Nothing between the result and the next match, which plays the level the win stored and is
  // cut off by the run's end.
  auto second = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.match == 2; });
  ASSERT_NE(second, rows.end());
  EXPECT_EQ((second - 1)->event, "victory");
  EXPECT_EQ(second->event, "first_touch");
  EXPECT_EQ(second->level, 2);
  EXPECT_EQ(second->t, 0);
  EXPECT_EQ(rows.back().match, 2);
  EXPECT_EQ(rows.back().event, "timeout");
}

struct BadPath {
  const char* name;
  std::string path;
  const char* reason;
};

void PrintTo(const BadPath& c, std::ostream* os) {
  *os << c.name;
}

class SimTimelineRefusals : public ::testing::TestWithParam<BadPath> {};

// A file that cannot be written is refused before anything runs, in one line that names it.
TEST_P(SimTimelineRefusals, RefusedInOneLineBeforeTheRun) {
  std::ostringstream out, err;
  EXPECT_EQ(RunSim({"--level", "1", "--seconds", "1", "--timeline", GetParam().path}, out, err), 2);
  std::string e = err.str();
  EXPECT_EQ(e.rfind("kale-sim: --timeline: ", 0), 0u) << e;
  EXPECT_NE(e.find(GetParam().path), std::string::npos) << e;
  EXPECT_NE(e.find(GetParam().reason), std::string::npos) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimTimelineRefusals,
    ::testing::Values(
        BadPath{"AFolder", std::filesystem::temp_directory_path().string(), "is a folder"},
        BadPath{"InAMissingFolder", "/nonexistent-kale-folder/match.csv", "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kale
