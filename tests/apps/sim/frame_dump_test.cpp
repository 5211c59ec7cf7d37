// kale-sim --frames: a row for every timed frame, naming what the frame made and took away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "apps/sim/runner.h"

namespace kale {
namespace {

const std::string kFixtures = KALE_TEST_FIXTURES;

std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("kale-frames-" + std::to_string(::getpid()) + "-" + name);
}

// The fixture spawner copies a crate (with a lid inside it) at 1, 2 and 3 s; each crate goes
// 3.5 s after its first frame.
TEST(SimFrames, EveryFrameHasARowWithWhatItMadeAndTookAway) {
  std::filesystem::path csv = TempPath("spawner.csv");
  std::ostringstream out, err;
  ASSERT_EQ(RunSim({"--scene", kFixtures + "/spawner_scene.json", "--content", kFixtures,
                    "--seconds", "6", "--frames", csv.string()},
                   out, err),
            0)
      << err.str();
  std::ifstream in(csv);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header,
            "scene,frame,t,ms,sys_ms,faults,physics_steps,objects,created,destroyed,nav_builds,"
            "soldiers,first_ms,physics_ms,nav_ms,steps_ms,routines_ms,anim_ms,end_ms,made");
  std::map<std::string, int> column;
  {
    std::stringstream names(header);
    int i = 0;
    for (std::string name; std::getline(names, name, ',');)
      column[name] = i++;
  }
  int rows = 0, created = 0, destroyed = 0, steps = 0;
  std::vector<std::string> made;
  uint64_t lastFrame = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');)
      cells.push_back(cell);
    if (line.back() == ',') cells.emplace_back();
    ASSERT_EQ(cells.size(), column.size()) << line;
    ++rows;
    uint64_t frame = std::stoull(cells[size_t(column["frame"])]);
    EXPECT_EQ(frame, lastFrame + 1) << line;
    lastFrame = frame;
    double ms = std::stod(cells[size_t(column["ms"])]);
    EXPECT_GE(ms, 0) << line;
    // The parts of the frame are timed inside it: together no more than the frame (each is
    // written to a ten-thousandth).
    double parts = 0;
    for (const char* part :
         {"first_ms", "physics_ms", "nav_ms", "steps_ms", "routines_ms", "anim_ms", "end_ms"}) {
      double t = std::stod(cells[size_t(column[part])]);
      EXPECT_GE(t, 0) << part << ": " << line;
      parts += t;
    }
    EXPECT_LE(parts, ms + 0.001) << line;
    created += std::stoi(cells[size_t(column["created"])]);
    destroyed += std::stoi(cells[size_t(column["destroyed"])]);
    steps += std::stoi(cells[size_t(column["physics_steps"])]);
    const std::string& what = cells[size_t(column["made"])];
    if (!what.empty()) made.push_back(std::to_string(frame) + " " + what);
  }
  std::filesystem::remove(csv);
  EXPECT_EQ(rows, 360);
  EXPECT_EQ(steps, 300);
  EXPECT_EQ(created, 6) << "three crates and their lids";
  EXPECT_EQ(destroyed, 4) << "the first two crates and their lids";
  // The start-up load comes before the first row; the spawner starts counting in the first
  // frame, and each crate is named once, as one root.
  EXPECT_EQ(made,
            (std::vector<std::string>{"1 first", "61 Crate*1", "121 Crate*1", "181 Crate*1"}));
}

}  // namespace
}  // namespace kale
