// kale-sim: plays the game headless, on simulated time, and prints what it is asked.
//
//   kale-sim [--scene FILE] [--level N] [--seed S] [--fps F] [--seconds T] [--matches K]
//            [--settings FILE] [--script FILE] [--probe T:EXPR]... [--every DT:EXPR]...
//            [--json] [--stats] [--content DIR] [--player bot|idle|none] [--social-sdk ok|fails]
//            [--timeline FILE.csv] [--help]
//
// --player bot (the default) taps to start each match and plays the blue builder through the
// joystick; idle only taps to start; none touches nothing. --stats adds the CPU time of the
// world's frames, the scene load and the allocations per frame to each match line. --timeline
// writes the course of each match to a CSV file (apps/sim/timeline.h).
// --social-sdk fails makes the stand-in social SDK's initialisation fail (it succeeds by default).
//
// A script's `pause` sends the app to the background until its `resume`: no frames run and game
// time stands still, while the run's clock (script times, probes, --every, --seconds) goes on.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kale {

// How much game a run played, for the benchmarks.
struct SimTotals {
  double gameSeconds = 0;
  uint64_t frames = 0;
};

// Runs with the given arguments (without the program name). Exit code 0 after a clean run (and
// after --help, which prints every option), 2 for bad arguments or a bad script, 3 for a scene or
// level that cannot be loaded (at the start or after a match), 4 for a run that used up its frame
// budget (frames too short to reach its time).
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           SimTotals* totals = nullptr);

// Checks a command line as RunSim does before it runs anything: "" or why it is refused.
std::string CheckSimArgs(const std::vector<std::string>& args);

}  // namespace kale
